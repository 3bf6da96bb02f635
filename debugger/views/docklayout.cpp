#include "debugger/views/docklayout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>

#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"

namespace vide {

namespace {

// On each view: sized once; its size when it was last hidden.
constexpr const char* sizedProperty = "debugDockWidthSized";
constexpr const char* hiddenSizeProperty = "debugDockHiddenSize";
// On the window: what the next sizing does, and that it is on its way.
constexpr const char* pendingPairProperty = "debugDocksPairPending";
constexpr const char* pendingWatchesProperty = "debugDocksWatchesPending";
constexpr const char* pendingReturnProperty = "debugDocksReturnPending";
constexpr const char* scheduledProperty = "debugDocksSizing";

bool Sized(QWidget& dock) { return dock.property(sizedProperty).toBool(); }

bool InRow(QMainWindow& window, QDockWidget* d, Qt::DockWidgetArea area) {
  return d->isVisible() && !d->isFloating() && window.dockWidgetArea(d) == area;
}

// The widest view whose span holds `d`'s: the one that stands for its
// column of the row (views stacked or side by side within it share it).
QDockWidget* ColumnOf(QMainWindow& window, QDockWidget* d) {
  QDockWidget* column = d;
  for (QDockWidget* c : window.findChildren<QDockWidget*>())
    if (InRow(window, c, window.dockWidgetArea(d)) && c->geometry().left() <= d->geometry().left() &&
        c->geometry().right() >= d->geometry().right() && c->width() > column->width())
      column = c;
  return column;
}

// The columns of a dock area's row, left to right.
QList<QDockWidget*> Columns(QMainWindow& window, Qt::DockWidgetArea area) {
  std::map<int, QDockWidget*> byLeft;
  for (QDockWidget* d : window.findChildren<QDockWidget*>())
    if (InRow(window, d, area)) {
      QDockWidget* c = ColumnOf(window, d);
      byLeft[c->geometry().left()] = c;
    }
  QList<QDockWidget*> columns;
  for (const auto& [left, c] : byLeft) columns << c;
  return columns;
}

// Gives `dock`'s column `width`; the row's other columns keep their
// proportions in what is left. The columns' new widths (the geometry
// follows at the next layout).
std::map<QDockWidget*, int> SizeColumn(QMainWindow& window, QDockWidget& dock, int width) {
  std::map<QDockWidget*, int> given;
  const QList<QDockWidget*> columns = Columns(window, window.dockWidgetArea(&dock));
  QDockWidget* own = ColumnOf(window, &dock);
  if (!columns.contains(own)) return given;
  int total = 0;
  for (QDockWidget* c : columns) total += c->width();
  const int others = total - own->width();
  const int rest = std::max(total - width, 0);
  QList<int> sizes;
  for (QDockWidget* c : columns) {
    sizes << (c == own ? width : (others > 0 ? c->width() * rest / others : rest));
    given[c] = sizes.back();
  }
  window.resizeDocks(columns, sizes, Qt::Horizontal);
  return given;
}

void SizeNow(QMainWindow& window, CallStackView& stack, ThreadsView& ids, WatchesView& watches, bool pair,
             bool sizeWatches, bool returning) {
  auto hidden = [](QWidget& d) { return d.property(hiddenSizeProperty).toSize(); };
  std::map<QDockWidget*, int> columns;
  if (sizeWatches && watches.isVisible()) {
    // All three columns where the row has the room; the output panel
    // beside keeps close to half of it.
    int total = 0;
    for (QDockWidget* c : Columns(window, window.dockWidgetArea(&watches))) total += c->width();
    columns = SizeColumn(window, watches, std::min(watches.PreferredWidth(), total * 55 / 100));
  } else if (returning && watches.isVisible() && hidden(watches).isValid()) {
    columns = SizeColumn(window, watches, hidden(watches).width());
  }
  const bool both = stack.isVisible() && ids.isVisible();
  if (pair && both) {
    // Side by side below the output panel: four fifths for the frames; the
    // panel and they share the height.
    // Their column's width as just given (their geometry is not there yet).
    int width = stack.width() + ids.width();
    QDockWidget* column = ColumnOf(window, &stack);
    if (auto given = columns.find(column); given != columns.end()) width += given->second - column->width();
    const int idsWidth = std::max(static_cast<int>(width * (1 - callStackShare)), ids.minimumSizeHint().width());
    window.resizeDocks({&stack, &ids}, {std::max(width - idsWidth, 50), idsWidth}, Qt::Horizontal);
  } else if (returning && both && hidden(stack).isValid() && hidden(ids).isValid()) {
    window.resizeDocks({&stack, &ids}, {hidden(stack).width(), hidden(ids).width()}, Qt::Horizontal);
  }
  // The view above the frames in their column (the output panel).
  QDockWidget* above = nullptr;
  for (QDockWidget* d : window.findChildren<QDockWidget*>())
    if (d != &stack && InRow(window, d, window.dockWidgetArea(&stack)) &&
        d->geometry().left() == stack.geometry().left() && d->geometry().bottom() < stack.geometry().top())
      above = d;
  if (above && stack.isVisible()) {
    const int height = above->height() + stack.height();
    int own = -1;
    if (pair) own = height / 2;
    else if (returning && hidden(stack).isValid()) own = hidden(stack).height();
    if (own > 0) window.resizeDocks({above, &stack}, {std::max(height - own, 0), own}, Qt::Vertical);
  }
  if (returning)
    for (QWidget* d : std::initializer_list<QWidget*>{&stack, &ids, &watches})
      if (d->isVisible()) d->setProperty(hiddenSizeProperty, QVariant());
}

}  // namespace

void SizeDebugDocks(QMainWindow& frame, CallStackView& callStack, ThreadsView& threads, WatchesView& watches) {
  bool returning = false;
  for (QDockWidget* d : std::initializer_list<QDockWidget*>{&callStack, &threads, &watches}) {
    if (!Sized(*d)) continue;
    if (!d->isVisibleTo(&frame)) {
      // Going now: its size stays for its return.
      if (!d->property(hiddenSizeProperty).isValid()) d->setProperty(hiddenSizeProperty, d->size());
    } else if (d->property(hiddenSizeProperty).isValid()) {
      returning = true;
    }
  }
  const bool pair = callStack.isVisibleTo(&frame) && !Sized(callStack) && threads.isVisibleTo(&frame) &&
                    frame.dockWidgetArea(&callStack) == frame.dockWidgetArea(&threads);
  const bool sizeWatches = watches.isVisibleTo(&frame) && !Sized(watches);
  if (!pair && !sizeWatches && !returning) return;
  if (pair) {
    callStack.setProperty(sizedProperty, true);
    threads.setProperty(sizedProperty, true);
    frame.setProperty(pendingPairProperty, true);
  }
  if (sizeWatches) {
    watches.setProperty(sizedProperty, true);
    frame.setProperty(pendingWatchesProperty, true);
  }
  if (returning) frame.setProperty(pendingReturnProperty, true);
  // The dock areas take a view that was just shown in at their next
  // layout, which would undo a size given now: the sizes follow it, once
  // for the views a session shows together.
  if (frame.property(scheduledProperty).toBool()) return;
  frame.setProperty(scheduledProperty, true);
  QPointer<QMainWindow> window(&frame);
  QPointer<CallStackView> stack(&callStack);
  QPointer<ThreadsView> ids(&threads);
  QPointer<WatchesView> list(&watches);
  QTimer::singleShot(0, &frame, [window, stack, ids, list] {
    if (!window) return;
    const bool pairNow = window->property(pendingPairProperty).toBool();
    const bool watchesNow = window->property(pendingWatchesProperty).toBool();
    const bool returnNow = window->property(pendingReturnProperty).toBool();
    for (const char* p : {pendingPairProperty, pendingWatchesProperty, pendingReturnProperty, scheduledProperty})
      window->setProperty(p, false);
    if (stack && ids && list) SizeNow(*window, *stack, *ids, *list, pairNow, watchesNow, returnNow);
  });
}

}  // namespace vide
