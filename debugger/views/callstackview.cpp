/*
 * Passes the chosen line's frame level and the F9 key to the model, and paints the margin from
 * marks it asks the model for at each paint.
 */
#include "debugger/views/callstackview.h"

#include <QKeyEvent>

#include "debugger/views/models.h"
#include "runtime/gui/marginicons.h"

namespace vide {

CallStackView::CallStackView(CallStackModel& model, QWidget* parent)
    : TextLogView("callStackView", tr("Call Stack"), parent), model_(model) {
  resize(width(), 200);
}

// "..." has no number to read, so it is singled out; OnLineChosen hands its -1 to the model like
// any other level.
int CallStackView::FrameLevelOf(const QString& line) { return line == "..." ? -1 : LeadingInt(line); }

bool CallStackView::OnLineChosen(const QString& line) {
  model_.OnSelectFrame(FrameLevelOf(line));
  return true;
}

bool CallStackView::OnKey(QKeyEvent& event) {
  if (event.key() != Qt::Key_F9) return false;
  model_.OnToggleBreakpoint();
  return true;
}

void CallStackView::PaintMargin(QPainter& painter, const MarginGeometry& g) {
  std::optional<CallStackMarks> marks = model_.GetCallStackCodeMarks();
  if (!marks) return;
  // Lines count from 1, so 0 means no mark. This icon is drawn before the cursor icon, which lands
  // on top.
  if (marks->breakpointAtFrame && marks->cursorLine) DrawIcon(painter, MarginIcon::breakpointHalf, marks->cursorLine, g);
  if (marks->cursorLine)
    DrawIcon(painter, marks->error ? MarginIcon::cursorError : MarginIcon::cursor, marks->cursorLine, g);
  if (marks->topFrameLine) {
    MarginIcon icon;
    if (marks->breakpointAtFrame && marks->cursorLine == 1)
      icon = marks->error ? MarginIcon::topFrameHalfError : MarginIcon::topFrameHalf;
    else
      icon = marks->error ? MarginIcon::topFrameError : MarginIcon::topFrame;
    DrawIcon(painter, icon, marks->topFrameLine, g);
  }
}

}  // namespace vide
