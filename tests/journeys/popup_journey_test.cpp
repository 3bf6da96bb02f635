// A user builds, cleans and relinks the example project from the tree's
// right-click menu, again and again.
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidgetItem>

#include "tests/journeys/journey.h"

namespace vide {
namespace {

// Drives one started IDE through a fixed cycle of tree popup commands, waiting for each to end and
// checking the main menu before the next, so state left behind by one command shows up in a later
// one.
class PopupJourney : public Journey {};

TEST_F(PopupJourney, TheTreePopupsBuildCommandsRunADozenTimesInARow) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);
  const QString commands[] = {"Build", "Clean", "Build", "Relink", "Rebuild", "Clean Target"};
  for (int round = 0; round < 12; ++round) {
    // Twelve rounds over six commands run each entry twice; round 6 wraps to "Build", right after
    // "Clean Target".
    const QString command = commands[round % 6];
    // Looked up afresh each round, so no row pointer is held across a build.
    QTreeWidgetItem* row = Row("hello.vpj (Debug)");
    ASSERT_NE(row, nullptr) << RowLabels().join(", ").toStdString();
    QMenu* popup = RightClickRow(row);
    ASSERT_NE(popup, nullptr) << "round " << round;
    ClickPopupItem(popup, command);
    ASSERT_TRUE(WaitBuildEnd()) << command.toStdString();
    EXPECT_EQ(Text("Project/Build"), "Build") << "after " << command.toStdString();
    for (const QString& item : QStringList{"Project/Run", "Project/Relink", "Project/Rebuild", "Project/Clean"})
      EXPECT_TRUE(Enabled(item)) << item.toStdString() << " after " << command.toStdString();
  }
  // The last round, 11 % 6 = 5, was "Clean Target", so its text is looked for here.
  EXPECT_TRUE(BuildLogText().contains("Cleaning project hello target")) << BuildLogText().toStdString();
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
