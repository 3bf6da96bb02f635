// A user turns the rubber duck on: it comes with the OpenGL graphics driver and sits over the
// main window's lower right corner until it is turned off or the driver changes.
#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "settings/idesettings.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/viewers/modelview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class RubberDuckJourney : public Journey {
protected:
  // The build tree's samples folder is where this IDE finds its installed duck; nothing the
  // machine has installed is looked at.
  RubberDuckJourney() {
    setenv("VARDO_SDK_SRC", VARDO_BUILD_ROOT, 1);
    setenv("XDG_DATA_HOME", noData_.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_DIRS", noData_.path().toLocal8Bit().constData(), 1);
  }
  ~RubberDuckJourney() override {
    for (const char* v : {"VARDO_SDK_SRC", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) unsetenv(v);
  }
  QTemporaryDir noData_;

  // The duck's window as the user sees it: null while none is shown.
  static ModelView* ShownDuck() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "rubberDuck" && w->isVisible()) return dynamic_cast<ModelView*>(w);
    return nullptr;
  }
};

TEST_F(RubberDuckJourney, TheDuckNeedsTheOpenGLDriverAndSitsOverTheMainWindowsCorner) {
  ASSERT_TRUE(Start());
  // A first start draws with the plain driver: no duck.
  EXPECT_TRUE(Item("View/Graphics Driver/GDI")->isChecked());
  EXPECT_FALSE(Enabled("Debug/Rubber Duck"));

  Choose("View/Graphics Driver/OpenGL");
  EXPECT_TRUE(Item("View/Graphics Driver/OpenGL")->isChecked());
  EXPECT_EQ(app().ideSettings().displayDriver, std::optional<std::string>("OpenGL"));
  ASSERT_TRUE(Enabled("Debug/Rubber Duck"));
  EXPECT_FALSE(Item("Debug/Rubber Duck")->isChecked());
  EXPECT_EQ(ShownDuck(), nullptr);

  Choose("Debug/Rubber Duck");
  ASSERT_TRUE(WaitFor([] { return ShownDuck() != nullptr; }, 10));
  ModelView* duck = ShownDuck();
  EXPECT_TRUE(Item("Debug/Rubber Duck")->isChecked());
  EXPECT_TRUE(duck->scene().HasModel()) << duck->Message().toStdString();
  EXPECT_TRUE(duck->modelFile().endsWith("models/duck/duck.3DS")) << duck->modelFile().toStdString();
  EXPECT_EQ(duck->size(), QSize(500, 500));
  EXPECT_EQ(duck->geometry().bottomRight(), app().mainFrame().geometry().bottomRight());
  EXPECT_TRUE(duck->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &app().mainFrame(); }, 10))
      << "the keys still go to the IDE";

  // Off again, then on, then the plain driver takes it away.
  Choose("Debug/Rubber Duck");
  ASSERT_TRUE(WaitFor([] { return ShownDuck() == nullptr; }, 10));
  EXPECT_FALSE(Item("Debug/Rubber Duck")->isChecked());
  Choose("Debug/Rubber Duck");
  ASSERT_TRUE(WaitFor([] { return ShownDuck() != nullptr; }, 10));
  Choose("View/Graphics Driver/GDI");
  ASSERT_TRUE(WaitFor([] { return ShownDuck() == nullptr; }, 10));
  EXPECT_FALSE(Enabled("Debug/Rubber Duck"));
  EXPECT_FALSE(Item("Debug/Rubber Duck")->isChecked());
  EXPECT_EQ(app().ideSettings().displayDriver, std::optional<std::string>("Default"));

  // The next start remembers the driver and has the duck ready.
  ASSERT_TRUE(Exit());
  ASSERT_TRUE(Start());
  Choose("View/Graphics Driver/OpenGL");
  ASSERT_TRUE(Exit());
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Item("View/Graphics Driver/OpenGL")->isChecked());
  EXPECT_TRUE(Enabled("Debug/Rubber Duck"));
  ASSERT_TRUE(Exit());
}

TEST_F(RubberDuckJourney, WithoutAnInstalledDuckTheItemStaysDisabledWhateverTheDriver) {
  unsetenv("VARDO_SDK_SRC");
  ASSERT_TRUE(Start());
  Choose("View/Graphics Driver/OpenGL");
  EXPECT_TRUE(Item("View/Graphics Driver/OpenGL")->isChecked());
  EXPECT_FALSE(Enabled("Debug/Rubber Duck"));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
