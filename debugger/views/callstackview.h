// The frames of the active thread, one line each as the debugger writes
// them (level first; "..." for the gap of a long stack). Double-click or
// Enter selects a frame, F9 toggles a breakpoint at the active frame. The
// margin shows the selected frame, frame 0 and a breakpoint on the
// selected frame's line.
#pragma once

#include "debugger/views/textlogview.h"

namespace vide {

class CallStackModel;

class CallStackView : public TextLogView {
  Q_OBJECT
public:
  explicit CallStackView(CallStackModel& model, QWidget* parent = nullptr);

  // The frame level a line stands for: its leading number; -1 for "...".
  static int FrameLevelOf(const QString& line);

protected:
  bool OnLineChosen(const QString& line) override;
  bool OnKey(QKeyEvent& event) override;
  void PaintMargin(QPainter& painter, const MarginGeometry& geometry) override;

private:
  CallStackModel& model_;
};

}  // namespace vide
