#include "debugger/views/threadsview.h"

#include <QTextBlock>

#include "debugger/views/models.h"
#include "runtime/gui/marginicons.h"

namespace vide {

ThreadsView::ThreadsView(ThreadsModel& model, QWidget* parent)
    : TextLogView("threadsView", "Threads", parent), model_(model) {
  resize(width(), 200);
  TrackCaret();
}

bool ThreadsView::OnLineChosen(const QString& line) {
  model_.OnSelectThread(LeadingInt(line));
  return true;
}

void ThreadsView::PaintMargin(QPainter& painter, const MarginGeometry& g) {
  std::optional<ThreadsInfo> info = model_.OnGetThreadsInfo();
  if (!info) return;
  int line = 1;
  for (QTextBlock b = editBox()->document()->firstBlock(); b.isValid(); b = b.next(), ++line) {
    if (b.text().isEmpty()) continue;
    const int id = LeadingInt(b.text());
    // The thread that took a signal wins over the active one; the hit
    // thread has no mark of its own.
    if (info->signalThread && id == info->signalThread)
      DrawIcon(painter, id == info->activeThread ? MarginIcon::cursorError : MarginIcon::topFrameError, line, g);
    else if (info->activeThread && id == info->activeThread)
      DrawIcon(painter, MarginIcon::cursor, line, g);
  }
}

}  // namespace vide
