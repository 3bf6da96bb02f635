// A user stops a build and a clean whose make hangs (and ignores SIGTERM),
// and can leave the IDE afterwards.
#include <QMenu>

#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class StopJourney : public Journey {
 protected:
  void SetUp() override {
    CopyTree("examples");
    PrependToPath(SourcePath("tests/journeys/fixtures/hangingmake"));
  }
  // The command has started make and make has said something.
  std::function<bool()> MakeHangs() {
    return [this] { return Building() && BuildLogText().contains("still working..."); };
  }
};

TEST_F(StopJourney, StopBuildEndsAHangingBuildAndAHangingCleanThenExitCloses) {
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);

  bool stopped = false;
  WhenReady(MakeHangs(), [&] {
    EXPECT_EQ(Text("Project/Stop Build"), "Stop Build");
    EXPECT_FALSE(Enabled("Project/Rebuild"));
    // The IDE does not close under a running build.
    Choose("File/Exit");
    EXPECT_TRUE(app().mainFrame().isVisible());
    EXPECT_TRUE(Building());
    Choose("Project/Stop Build");
    stopped = true;
  });
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd(30));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(BuildLogText().contains("cancelled by user")) << BuildLogText().toStdString();
  EXPECT_EQ(Text("Project/Build"), "Build");

  // A clean from the tree's popup; a popup opened meanwhile offers Stop Build.
  stopped = false;
  WhenReady(MakeHangs(), [&] {
    QMenu* popup = RightClickRow(Row("hello.vpj (Debug)"));
    ASSERT_NE(popup, nullptr);
    ClickPopupItem(popup, "Stop Build");
    stopped = true;
  });
  ClickPopupItem(RightClickRow(Row("hello.vpj (Debug)")), "Clean");
  ASSERT_TRUE(WaitBuildEnd(30));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(BuildLogText().contains("Clean cancelled by user")) << BuildLogText().toStdString();
  EXPECT_FALSE(BuildLogText().contains("deleted")) << BuildLogText().toStdString();
  EXPECT_EQ(Text("Project/Build"), "Build");

  // A clean from the menu, stopped with the key.
  stopped = false;
  WhenReady(MakeHangs(), [&] {
    Key(QKeySequence(Qt::CTRL | Qt::Key_Pause));
    stopped = true;
  });
  Choose("Project/Clean");
  ASSERT_TRUE(WaitBuildEnd(30));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(Enabled("Project/Clean"));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
