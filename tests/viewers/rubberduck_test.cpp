#include "shell/viewers/rubberduck.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vide {
namespace {

// The turn of the overlay's camera, as the duck's own axes see it.
const QQuaternion kFacingTheUser(-0.7544065067354888f, -0.133022221559489f, 0.6330222215594892f,
                                 0.1116188970489497f);

class RubberDuckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.setGeometry(40, 30, 900, 700);
    main.show();
    duck = std::make_unique<RubberDuck>(&main);
    duck->setModelFile(VARDO_DUCK_MODEL);
  }
  void TearDown() override { duck.reset(); }
  // The window is drawn and its mask applied.
  void Show() {
    duck->PlaceInCorner();
    duck->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(duck.get()));
    frame = duck->grab().toImage();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  QWidget main;
  std::unique_ptr<RubberDuck> duck;
  QImage frame;
};

TEST_F(RubberDuckTest, IsASeeThroughWindowWithoutBorderOverTheMainWindowsCorner) {
  ASSERT_TRUE(duck->LoadGraphics()) << duck->Message().toStdString();
  EXPECT_TRUE(duck->scene().HasModel());
  EXPECT_TRUE(duck->isWindow());
  const Qt::WindowFlags flags = duck->windowFlags();
  for (Qt::WindowType f : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
    EXPECT_TRUE(flags.testFlag(f)) << f;
  EXPECT_TRUE(duck->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(duck->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(duck->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(duck->size(), QSize(RubberDuck::kSize, RubberDuck::kSize));
  duck->PlaceInCorner();
  EXPECT_EQ(duck->geometry().bottomRight(), main.geometry().bottomRight());

  // Turned towards the user, at least a third closer than the document view's camera, but
  // never so close that the duck stands out of the window.
  const ModelCamera& camera = duck->scene().camera;
  const QQuaternion turned = QQuaternion::fromEulerAngles(camera.orientation.pitch, camera.orientation.yaw,
                                                          camera.orientation.roll);
  for (const QVector3D axis : {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)})
    EXPECT_LT((turned.rotatedVector(axis) - kFacingTheUser.rotatedVector(axis)).length(), 1e-3f);
  const float distance = -camera.position.z();
  EXPECT_LE(distance, 2 * duck->scene().model->radius + 1e-4f);
  EXPECT_GE(distance, duck->scene().FramingDistance(0.92f) - 1e-4f);

  if (!duck->HasCanvas()) {
    // Nothing on screen to aim at: a right drag turns the light as in any model view.
    EXPECT_FALSE(duck->Message().isEmpty());
    const QPoint at = duck->pos();
    QTest::mousePress(duck.get(), Qt::RightButton, {}, QPoint(250, 250));
    EXPECT_TRUE(duck->scene().lightMoving);
    QTest::mouseRelease(duck.get(), Qt::RightButton, {}, QPoint(250, 250));
    EXPECT_FALSE(duck->scene().lightMoving);
    EXPECT_EQ(duck->pos(), at);
  }
}

// Only where OpenGL can be had (under Xvfb, not offscreen).
TEST_F(RubberDuckTest, DrawsTheWholeDuckOnASeeThroughBackgroundAndMovesByARightDrag) {
  if (!ModelView::OpenGLAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
  ASSERT_TRUE(duck->LoadGraphics());
  Show();
  ASSERT_TRUE(duck->HasCanvas()) << duck->Message().toStdString();
  const QImage drawn = duck->Frame();
  ASSERT_FALSE(drawn.isNull());
  int opaque = 0, edge = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const int alpha = qAlpha(drawn.pixel(x, y));
      if (alpha == 255) ++opaque;
      const bool border = x == 0 || y == 0 || x == drawn.width() - 1 || y == drawn.height() - 1;
      if (border && alpha) ++edge;
    }
  const int all = drawn.width() * drawn.height();
  EXPECT_GT(opaque, all / 10) << "the duck is drawn";
  EXPECT_LT(opaque, all * 8 / 10) << "around it the background is see-through";
  EXPECT_EQ(edge, 0) << "the whole duck is inside the window";

  // Clicks beside the duck go through: only its own pixels take them.
  const QRegion area = duck->clickArea();
  ASSERT_FALSE(area.isEmpty());
  EXPECT_EQ(duck->mask(), area);
  EXPECT_FALSE(area.contains(QPoint(1, 1)));
  const QPoint centre = area.boundingRect().center();
  QPoint on = centre;
  for (int dy = 0; !area.contains(on) && dy < 200; dy += 5) on = centre + QPoint(0, dy);
  ASSERT_TRUE(area.contains(on));

  const QPoint start = duck->pos();
  QTest::mousePress(duck.get(), Qt::RightButton, {}, on);
  QTest::mouseMove(duck.get(), on + QPoint(-30, -20));
  QTest::mouseRelease(duck.get(), Qt::RightButton, {}, on + QPoint(-30, -20));
  EXPECT_EQ(duck->pos(), start + QPoint(-30, -20));
  EXPECT_FALSE(duck->scene().lightMoving) << "the drag moved the window, not the light";
  EXPECT_EQ(duck->windowState(), Qt::WindowNoState);
}

}  // namespace
}  // namespace vide
