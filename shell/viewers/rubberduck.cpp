#include "shell/viewers/rubberduck.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QWindow>

namespace vide {

namespace {

// The camera of the overlay: a third closer than the view's own, and turned so
// that the duck looks at the user.
constexpr float kCloser = 0.7692307692307692f;  // 1 / 1.3
const QQuaternion kFacingTheUser(-0.7544065067354888f, -0.133022221559489f, 0.6330222215594892f,
                                 0.1116188970489497f);

}  // namespace

RubberDuck::RubberDuck(QWidget* mainWindow) : ModelView(mainWindow), mainWindow_(mainWindow) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("rubberDuck");
  setWindowTitle(tr("Rubber Duck"));
  SetTransparentBackground(true);
  resize(kSize, kSize);
}

bool RubberDuck::LoadGraphics() {
  if (!ModelView::LoadGraphics()) return false;
  ModelCamera& camera = scene().camera;
  camera.position.setZ(camera.position.z() * kCloser);
  const QVector3D e = kFacingTheUser.toEulerAngles();  // pitch, yaw, roll
  camera.orientation = Euler{e.y(), e.x(), e.z()};
  // So close, most models stand out of the window; the camera backs off until the whole
  // duck is in view, with a margin.
  camera.Setup(kSize, kSize);
  const float framing = scene().FramingDistance(0.92f);
  if (-camera.position.z() < framing) camera.position.setZ(-framing);
  Redraw();
  return true;
}

void RubberDuck::PlaceInCorner() {
  if (!mainWindow_) return;
  const QRect area = mainWindow_->geometry();
  move(area.right() + 1 - width(), area.bottom() + 1 - height());
}

void RubberDuck::OnFrameDrawn(const QImage& frame) {
  QImage alpha = frame;
  if (alpha.size() != size()) alpha = alpha.scaled(size());
  QRegion area(QBitmap::fromImage(alpha.createAlphaMask(Qt::ThresholdAlphaDither)));
  if (area == clickArea_) return;
  clickArea_ = area;
  // Not while painting: a new mask repaints the window.
  if (maskQueued_) return;
  maskQueued_ = true;
  QMetaObject::invokeMethod(this, &RubberDuck::ApplyClickArea, Qt::QueuedConnection);
}

void RubberDuck::ApplyClickArea() {
  maskQueued_ = false;
  if (clickArea_.isEmpty())
    clearMask();
  else
    setMask(clickArea_);
}

void RubberDuck::changeEvent(QEvent* event) {
  ModelView::changeEvent(event);
  // The keys stay with the IDE, whatever a platform makes of a new window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && mainWindow_ && mainWindow_->isVisible())
    mainWindow_->activateWindow();
}

void RubberDuck::mousePressEvent(QMouseEvent* event) {
  // With the duck on screen a right press moves the window; without, it turns the light.
  if (event->button() != Qt::RightButton || !CanPick() || dragging_) return ModelView::mousePressEvent(event);
  event->accept();
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - pos();
  grabMouse();
}

void RubberDuck::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return ModelView::mouseMoveEvent(event);
  move(event->globalPosition().toPoint() - dragOffset_);
  event->accept();
}

void RubberDuck::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton || !CanPick()) return ModelView::mouseReleaseEvent(event);
  if (dragging_) {
    dragging_ = false;
    releaseMouse();
  }
  // Where the drag left it, in its normal state.
  move(pos());
  setWindowState(Qt::WindowNoState);
  event->accept();
}

}  // namespace vide
