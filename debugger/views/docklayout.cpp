#include "debugger/views/docklayout.h"

#include <QMainWindow>
#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"

namespace vide {

namespace {

constexpr const char* sizedProperty = "debugDockWidthSized";

bool FirstShown(QMainWindow& frame, QWidget& dock) {
  return dock.isVisibleTo(&frame) && !dock.property(sizedProperty).toBool();
}

}  // namespace

void SizeDebugDocks(QMainWindow& frame, CallStackView& callStack, ThreadsView& threads, WatchesView& watches) {
  // The dock areas take a view that was just shown in at their next
  // layout, which would undo a size given now: the sizes follow it.
  QPointer<QMainWindow> window(&frame);
  if (FirstShown(frame, callStack) && threads.isVisibleTo(&frame) &&
      frame.dockWidgetArea(&callStack) == frame.dockWidgetArea(&threads)) {
    callStack.setProperty(sizedProperty, true);
    threads.setProperty(sizedProperty, true);
    QPointer<QDockWidget> stack(&callStack), ids(&threads);
    QTimer::singleShot(0, &frame, [window, stack, ids] {
      if (!window || !stack || !ids) return;
      const int both = std::max(stack->width() + ids->width(), 100);
      const int share = static_cast<int>(both * callStackShare);
      window->resizeDocks({stack.data(), ids.data()}, {share, both - share}, Qt::Horizontal);
    });
  }
  if (FirstShown(frame, watches)) {
    watches.setProperty(sizedProperty, true);
    QPointer<WatchesView> view(&watches);
    QTimer::singleShot(0, &frame, [window, view] {
      if (!window || !view) return;
      // Never more than 60 % of the window: the output panel beside it stays readable.
      const int width = std::min(view->PreferredWidth(), window->width() * 3 / 5);
      // The other views of the area give up what the watches take, each in
      // its share: sizing the watches alone leaves the area to undo it.
      QList<QDockWidget*> docks{view.data()};
      QList<int> sizes{width};
      int others = 0;
      const Qt::DockWidgetArea area = window->dockWidgetArea(view.data());
      for (QDockWidget* d : window->findChildren<QDockWidget*>())
        if (d != view.data() && d->isVisible() && !d->isFloating() && window->dockWidgetArea(d) == area) {
          docks << d;
          sizes << d->width();
          others += d->width();
        }
      const int rest = std::max(view->width() + others - width, 0);
      for (int i = 1; i < docks.size(); ++i) sizes[i] = others > 0 ? sizes[i] * rest / others : rest;
      window->resizeDocks(docks, sizes, Qt::Horizontal);
    });
  }
}

}  // namespace vide
