#include "debugger/views/docklayout.h"

#include <QMainWindow>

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
  if (FirstShown(frame, callStack) && threads.isVisibleTo(&frame) &&
      frame.dockWidgetArea(&callStack) == frame.dockWidgetArea(&threads)) {
    const int both = std::max(callStack.width() + threads.width(), 100);
    const int stack = static_cast<int>(both * callStackShare);
    frame.resizeDocks({&callStack, &threads}, {stack, both - stack}, Qt::Horizontal);
    callStack.setProperty(sizedProperty, true);
    threads.setProperty(sizedProperty, true);
  }
  if (FirstShown(frame, watches)) {
    // Never more than 60 % of the window: the output panel beside it stays readable.
    const int width = std::min(watches.PreferredWidth(), frame.width() * 3 / 5);
    frame.resizeDocks({&watches}, {width}, Qt::Horizontal);
    watches.setProperty(sizedProperty, true);
  }
}

}  // namespace vide
