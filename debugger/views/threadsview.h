// The thread ids of the stopped program, one per line. Double-click or
// Enter makes a thread the active one. The margin marks the active thread
// and the thread that took a signal. Appends keep the user's selection
// while the caret is away from the last line.
#pragma once

#include "debugger/views/textlogview.h"

namespace vide {

class ThreadsModel;

class ThreadsView : public TextLogView {
  Q_OBJECT
public:
  explicit ThreadsView(ThreadsModel& model, QWidget* parent = nullptr);

protected:
  bool OnLineChosen(const QString& line) override;
  void PaintMargin(QPainter& painter, const MarginGeometry& geometry) override;

private:
  ThreadsModel& model_;
};

}  // namespace vide
