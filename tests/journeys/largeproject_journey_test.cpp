// A user opens a workspace of 10,000 files in 500 folders: the main window
// shows at once, the file left open last time is revealed in the tree, and
// the project builds with F7 while the tree is still filling.
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>

#include <string>

#include "projectview/projectview.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class LargeProjectJourney : public Journey {
 protected:
  void TearDown() override {
    ProjectView::HoldBackgroundFill(false);
    Journey::TearDown();
  }

  // 10 top folders (the first "src"), each of 7 folders of 6 folders: 500
  // folders of 20 files, headers but for one C file per top folder and
  // main.c. Returns the path of the last file, three folders deep.
  std::string WriteLargeProject() {
    std::string tree;
    int number = 0;
    auto files = [&](const std::string& folder) {
      std::string list;
      for (int i = 0; i < 20; ++i, ++number) {
        const bool source = i == 0 && folder.find('/') == std::string::npos;
        const std::string name = "file" + std::to_string(number) + (source ? ".c" : ".h");
        WriteFile(QString::fromStdString(folder + "/" + name),
                  source ? "int f" + std::to_string(number) + "(void) { return 1; }\n"
                         : "int f" + std::to_string(number) + "(void);\n");
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
      }
      return list;
    };
    std::string deep;
    for (int top = 0; top < 10; ++top) {
      const std::string topName = top == 0 ? "src" : "module" + std::to_string(top);
      tree += ", { \"folder\": \"" + topName + "\", \"files\": [ " + files(topName);
      for (int mid = 0; mid < 7; ++mid) {
        const std::string midPath = topName + "/part" + std::to_string(mid);
        tree += ", { \"folder\": \"part" + std::to_string(mid) + "\", \"files\": [ " + files(midPath);
        for (int leaf = 0; leaf < 6; ++leaf) {
          const std::string leafPath = midPath + "/unit" + std::to_string(leaf);
          tree += ", { \"folder\": \"unit" + std::to_string(leaf) + "\", \"files\": [ " + files(leafPath) + " ] }";
          deep = leafPath + "/file" + std::to_string(number - 1) + ".h";
        }
        tree += " ] }";
      }
      tree += " ] }";
    }
    WriteFile("main.c", "int main(void) { return 0; }\n");
    WriteFile("big.vpj", R"vpj({ "version": 0.2, "moduleName": "big",
  "options": { "warnings": "all", "targetType": "executable", "targetFileName": "big",
               "targetDirectory": "obj/$(CONFIG)", "objectsDirectory": "obj/$(CONFIG)", "console": true },
  "configurations": [ { "name": "Debug", "options": { "debug": true } } ],
  "files": [ "main.c")vpj" + tree + " ] }\n");
    WriteFile("big.vws", "{ format: \"Vardo IDE Workspace File\", version: \"0.1\", workspace: {\n"
                         "  name: \"big\", activeCompiler: \"Default\", bitDepth: 0,\n"
                         "  addedProjects: [ { path: \"big.vpj\", activeConfig: \"Debug\" } ],\n"
                         "  openedFiles: [ { path: \"" + deep + "\", state: opened, lineNumber: 1, position: 0,"
                         " scroll: { x: 0, y: 0 }, modified: 1893456000 } ] } }\n");
    return deep;
  }

  // The user can see the row: every row above it is open and it lies in the tree's window.
  bool Visible(QTreeWidgetItem* row) const {
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
      if (!up->isExpanded()) return false;
    QTreeWidget* tree = projectView()->fileList();
    return tree->viewport()->rect().intersects(tree->visualItemRect(row));
  }
};

TEST_F(LargeProjectJourney, TheWindowShowsTheOpenFileIsRevealedAndF7BuildsWhileTheTreeFills) {
  const std::string deep = WriteLargeProject();
  // The tree makes only the rows asked for until the user opens a folder
  // below, so the journey sees it while it fills.
  ProjectView::HoldBackgroundFill(true);
  ASSERT_TRUE(Start({"big.vws"}));
  EXPECT_TRUE(app().mainFrame().isVisible());
  EXPECT_TRUE(app().mainFrame().windowTitle().contains("big.vws"));
  ASSERT_NE(projectView(), nullptr);
  ASSERT_TRUE(projectView()->Filling());

  // Last time's file is open and its row, three folders down, is in view.
  const QString deepName = QString::fromStdString(deep.substr(deep.rfind('/') + 1));
  EXPECT_NE(nullptr, Editor(QString::fromStdString(deep)));
  QTreeWidgetItem* deepRow = Row(deepName);
  ASSERT_NE(nullptr, deepRow) << deep;
  EXPECT_TRUE(Visible(deepRow));
  EXPECT_EQ("unit5", deepRow->parent()->text(0).toStdString());
  EXPECT_EQ(nullptr, Row("file4999.h"));  // a row the tree has not reached yet

  EXPECT_TRUE(Enabled("Project/Build"));
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd(600));
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("obj/debug/big")));
  EXPECT_TRUE(projectView()->Filling());

  // The user opens a folder the tree has not filled: its rows come at once
  // and the rest of the tree follows on its own.
  ProjectView::HoldBackgroundFill(false);
  QTreeWidget* tree = projectView()->fileList();
  QTreeWidgetItem* unfilled = nullptr;
  for (QTreeWidgetItemIterator it(tree); *it && !unfilled; ++it)
    if ((*it)->childCount() == 0 && (*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) unfilled = *it;
  ASSERT_NE(nullptr, unfilled);
  // A unit folder holds 20 files; a part folder 20 files and 6 unit folders.
  const int children = unfilled->text(0).startsWith("unit") ? 20 : 26;
  tree->scrollToItem(unfilled);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(unfilled).center());
  EXPECT_EQ(unfilled, tree->currentItem());
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_TRUE(unfilled->isExpanded());
  EXPECT_EQ(children, unfilled->childCount());
  ASSERT_TRUE(WaitFor([this] { return !projectView()->Filling(); }, 30));
  EXPECT_EQ(10000 + 500 + 3, RowLabels().size());  // files, folders, the project, main.c, the resources
  EXPECT_NE(nullptr, Row("file4999.h"));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
