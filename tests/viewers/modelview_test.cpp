/*
 * Checks the viewer window around the scene, with OpenGL and without it. OpenModelViewer gives
 * back a window even for a model that will not load; the reason then comes out both in its error
 * argument and as the view's message. Key presses reach the scene without a canvas too, while
 * picking needs one. As OpenGL may be missing on the machine, one test switches it off, one
 * accepts either outcome and one is skipped where there is none.
 */
#include "shell/viewers/modelview.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "shell/viewers/viewers.h"

namespace vide {
namespace {

const QString kFixtures = QStringLiteral(VARDO_TEST_FIXTURES "/viewers/");

// sendEvent delivers at once and to the widget itself, so the view needs neither focus nor to be
// shown, and the result can be checked on the next line.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
}

// The keypad modifier makes no difference to these keys, but Control turns G into none. Key_Equal
// zooms in as well as Key_Plus, so no Shift is needed on layouts where the two share a key.
TEST(ModelKeyOf, TranslatesTheViewersKeys) {
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    ModelKey want;
  } cases[] = {
      {Qt::Key_Left, Qt::NoModifier, ModelKey::left},      {Qt::Key_Right, Qt::KeypadModifier, ModelKey::right},
      {Qt::Key_Up, Qt::NoModifier, ModelKey::up},          {Qt::Key_Down, Qt::NoModifier, ModelKey::down},
      {Qt::Key_Minus, Qt::KeypadModifier, ModelKey::zoomOut}, {Qt::Key_Minus, Qt::NoModifier, ModelKey::zoomOut},
      {Qt::Key_Equal, Qt::NoModifier, ModelKey::zoomIn},   {Qt::Key_Plus, Qt::KeypadModifier, ModelKey::zoomIn},
      {Qt::Key_G, Qt::NoModifier, ModelKey::fillToggle},   {Qt::Key_G, Qt::ControlModifier, ModelKey::none},
      {Qt::Key_H, Qt::NoModifier, ModelKey::none},         {Qt::Key_W, Qt::NoModifier, ModelKey::none},
  };
  for (const auto& c : cases) EXPECT_EQ(ModelKeyOf(c.key, c.mods), c.want) << c.key;
}

// Without OpenGL the model still loads and the view says why it is not drawn.
TEST(ModelView, WithoutOpenGLSaysSoAndStillTakesKeys) {
  ModelView::SetOpenGLAllowed(false);
  QString error;
  // With no parent given, the test owns the window.
  std::unique_ptr<QWidget> w(OpenModelViewer(kFixtures + "octahedron.3ds", nullptr, &error));
  auto* view = dynamic_cast<ModelView*>(w.get());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(view->scene().HasModel());
  EXPECT_FALSE(view->HasCanvas());
  EXPECT_TRUE(view->Message().contains("OpenGL is not available")) << view->Message().toStdString();
  EXPECT_EQ(view->FileName(), (kFixtures + "octahedron.3ds").toStdString());
  // Casts sideways: the window is a QWidget and a Document at once.
  EXPECT_EQ(dynamic_cast<Document*>(w.get())->DocumentKind(), Document::Kind::other);

  Key(view, Qt::Key_G);
  EXPECT_EQ(view->scene().fillMode, 1);
  Key(view, Qt::Key_H);
  EXPECT_EQ(view->scene().fillMode, 1);
  const float z = view->scene().camera.position.z();
  Key(view, Qt::Key_Minus);
  // The camera stands at negative z, so moving away makes z smaller.
  EXPECT_LT(view->scene().camera.position.z(), z);

  // No canvas, no picking: a left press starts no orbit.
  view->resize(300, 300);
  // The centre of the 300 by 300 view, where the press would hit the model if it could be picked.
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  EXPECT_FALSE(view->scene().moving);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  // The switch is static and outlasts this view, so it goes back on for the tests that follow.
  ModelView::SetOpenGLAllowed(true);
}

TEST(ModelView, ADamagedModelOpensAWindowThatSaysWhy) {
  for (const char* name : {"truncated.3ds", "notamodel.3ds"}) {
    QString error;
    std::unique_ptr<QWidget> w(OpenModelViewer(kFixtures + name, nullptr, &error));
    auto* view = dynamic_cast<ModelView*>(w.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
    EXPECT_EQ(view->Message(), error);
    EXPECT_FALSE(view->scene().HasModel());
    Key(view, Qt::Key_Left);  // keys on an empty view do no harm
    view->show();
    QApplication::processEvents();
  }
}

// Whatever this platform offers, a shown viewer either draws or explains.
TEST(ModelView, ShownViewerDrawsOrExplains) {
  std::unique_ptr<QWidget> w(OpenModelViewer(kFixtures + "octahedron.3ds", nullptr));
  auto* view = static_cast<ModelView*>(w.get());
  view->resize(200, 200);
  view->show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QImage shot = view->grab().toImage();
  QApplication::processEvents();  // a canvas that failed is replaced by its reason
  if (view->HasCanvas()) {
    EXPECT_TRUE(view->Message().isEmpty());
    EXPECT_FALSE(view->Frame().isNull()) << "a canvas that draws nothing";
    // Light blue is the empty background; finding it at the centre would mean that the model is
    // missing.
    EXPECT_NE(QColor(shot.pixel(100, 100)), QColor(173, 216, 230));
  } else {
    EXPECT_FALSE(view->Message().isEmpty());
  }
  view->UnloadGraphics();
  EXPECT_FALSE(view->scene().HasModel());
  // LoadGraphics takes no path here: the view still knows its file after unloading.
  EXPECT_TRUE(view->LoadGraphics());
  EXPECT_FALSE(view->animationTimer()->isActive());  // nothing starts the animation
}

// Only where OpenGL can be had (under Xvfb, not offscreen): the model is on screen.
TEST(ModelView, DrawsTheModelWhereOpenGLIsAvailable) {
  if (!ModelView::OpenGLAvailable()) GTEST_SKIP() << "no OpenGL on this platform";
  std::unique_ptr<QWidget> w(OpenModelViewer(kFixtures + "octahedron.3ds", nullptr));
  auto* view = static_cast<ModelView*>(w.get());
  view->resize(200, 200);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  QTest::qWait(50);
  ASSERT_TRUE(view->HasCanvas()) << view->Message().toStdString();
  const QImage shot = view->grab().toImage();
  EXPECT_NE(QColor(shot.pixel(100, 100)), QColor(173, 216, 230));  // the model
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(173, 216, 230));      // the background
  // With a canvas, a press on the model starts an orbit.
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(view->scene().moving);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(view->scene().moving);
}

}  // namespace
}  // namespace vide
