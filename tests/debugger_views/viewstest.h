// Shared by the debug views' tests: the application object and fakes of
// the views' models that record what the views asked for.
#pragma once

#include <QApplication>
#include <QPainter>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/debugrecords.h"
#include "debugger/views/models.h"
#include "runtime/gui/marginicons.h"

namespace vide::test {

inline void EnsureApp() {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char arg0[] = "debugger_views_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

// The deferred handling of an edit runs from the event loop.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

struct DrawnIcon {
  MarginIcon icon;
  int line, lineH, scrollY, boxH;
  // Whether DrawLineMarginIcon would draw it: the line's bottom strictly inside the box.
  bool visible() const {
    int bottom = line * lineH;
    return line > 0 && bottom > scrollY && bottom < scrollY + boxH;
  }
};

// Records what a view asks the shell to draw.
struct RecordingPainter {
  std::vector<DrawnIcon> drawn;
  MarginPainter Painter() {
    return [this](QPainter&, MarginIcon icon, int line, int lineH, int scrollY, int boxH) {
      drawn.push_back({icon, line, lineH, scrollY, boxH});
      return true;
    };
  }
};

}  // namespace vide::test
