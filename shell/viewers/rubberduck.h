// The rubber duck: a model view in a window of its own that sits over the
// main window's lower right corner, without a border, on a see-through
// background, on top and never taking the focus. Clicks beside the duck go
// through to the windows below it; a right-button drag on the duck moves it.
#pragma once

#include <QPoint>

#include "shell/viewers/modelview.h"

namespace vide {

class RubberDuck : public ModelView {
  Q_OBJECT
 public:
  static constexpr int kSize = 500;
  // `mainWindow` is the window the duck stays over and goes with.
  explicit RubberDuck(QWidget* mainWindow);

  // The view's own load, then the duck's closer camera and its turn towards the user.
  bool LoadGraphics() override;
  // Puts the window in the main window's lower right corner.
  void PlaceInCorner();
  // The area that takes clicks: the duck's own pixels (empty: the whole window).
  QRegion clickArea() const { return clickArea_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void OnFrameDrawn(const QImage& frame) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyClickArea();

  QWidget* mainWindow_;
  QRegion clickArea_;
  bool dragging_ = false;   // a right-button drag moves the window
  QPoint dragOffset_;       // pointer position less the window's, when the drag began
  bool maskQueued_ = false;
};

}  // namespace vide
