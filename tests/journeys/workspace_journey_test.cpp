// A user opens projects whose workspace is damaged or whose project file is
// broken, finds the files the workspace reopens shown in the tree, and adds
// a source folder in the project settings.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidgetItem>

#include <dlfcn.h>

#include "editor/codeeditor.h"
#include "projectview/dialogs/projectsettings.h"
#include "settings/dialogs/stringsbox.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// What the compiler library was told so far (the stand-in keeps a log of its calls).
std::string CompilerLibraryCalls() {
  void* library = dlopen(getenv("VARDO_VX_LIBRARY"), RTLD_NOW | RTLD_NOLOAD);
  auto log = library ? reinterpret_cast<const char* (*)()>(dlsym(library, "VxStandin_CallLog")) : nullptr;
  std::string calls = log ? log() : "";
  if (library) dlclose(library);
  return calls;
}

class WorkspaceJourney : public Journey {};

TEST_F(WorkspaceJourney, ADamagedWorkspaceIsKeptAsideAndTheProjectOpensInAFreshOne) {
  CopyTree("examples");
  const std::string damaged = ReadFile("hello.vws").substr(0, 60);
  WriteFile("hello.vws", damaged);
  Answer("OK");
  ASSERT_TRUE(Start({"hello.vpj"}));
  ASSERT_NE(projectView(), nullptr) << MessagesSeen().join(" | ").toStdString();
  EXPECT_NE(Row("hello.c"), nullptr) << RowLabels().join(", ").toStdString();
  const QStringList kept = QDir(workDir_.path()).entryList({"hello.vws.corrupt-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << QDir(workDir_.path()).entryList().join(", ").toStdString();
  EXPECT_EQ(ReadFile(kept.front()), damaged);
  ASSERT_EQ(MessagesSeen().size(), 1) << MessagesSeen().join(" | ").toStdString();
  EXPECT_TRUE(MessagesSeen().front().contains(kept.front())) << MessagesSeen().front().toStdString();
  EXPECT_NE(ReadFile("hello.vws").find("Vardo IDE Workspace File"), std::string::npos);
  ASSERT_TRUE(Exit());
}

TEST_F(WorkspaceJourney, ARefusedProjectSaysWhyInTheQuestion) {
  CopyTree("examples");
  WriteFile("hello.vpj", "{ \"version\": 0.2, \"files\": [ ");
  QFile::remove(Path("hello.vws"));
  Answer("No");
  ASSERT_TRUE(Start({"hello.vpj"}));
  EXPECT_EQ(projectView(), nullptr);
  ASSERT_EQ(MessagesSeen().size(), 1);
  const QString asked = MessagesSeen().front();
  EXPECT_TRUE(asked.startsWith("Error opening project: ")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("hello.vpj could not be opened:\n")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("unexpected end")) << asked.toStdString();  // the reader's own words
  EXPECT_FALSE(QFileInfo::exists(Path("hello.vws")));
  ASSERT_TRUE(Exit());
}

TEST_F(WorkspaceJourney, ReopenedFilesAreShownInTheTree) {
  CopyTree("examples");
  WriteFile("lib/util.c", "int util;\n");
  std::string vpj = ReadFile("hello.vpj");
  vpj.replace(vpj.find("\"hello.c\""), 9, "\"hello.c\", { \"folder\": \"lib\", \"files\": [ \"util.c\" ] }");
  WriteFile("hello.vpj", vpj);
  std::string vws = ReadFile("hello.vws");
  vws.replace(vws.find("path: \"hello.c\""), 15, "path: \"lib/util.c\"");
  WriteFile("hello.vws", vws);
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(Editor("lib/util.c"), nullptr);
  QTreeWidgetItem* row = Row("util.c");
  ASSERT_NE(row, nullptr) << RowLabels().join(", ").toStdString();
  ASSERT_NE(row->parent(), nullptr);
  EXPECT_TRUE(row->parent()->isExpanded());
  ASSERT_TRUE(Exit());
}

TEST_F(WorkspaceJourney, ASourceFolderAddedInTheProjectSettingsReachesTheCompilerLibrary) {
  CopyTree("examples");
  QDir().mkpath(Path("shared"));
  ASSERT_TRUE(Start({"hello.vws"}));
  const QString folder = Path("shared");
  OnNextDialog([folder](QDialog* dialog) {
    auto* settings = qobject_cast<pdialogs::ProjectSettings*>(dialog);
    if (!settings) return false;
    settings->activateWindow();
    Journey::WaitFor([settings] { return settings->isActiveWindow(); }, 5);
    settings->ShowPage(settings->workspaceTab);
    dialogs::DirectoriesBox* dirs = settings->workspaceTab->sourceDirsBox;
    QTableWidgetItem* cell = dirs->list->item(dirs->trailingRow(), 0);
    if (!cell) return false;
    // Typed into the list's empty last row, then OK clicked.
    dirs->list->setFocus();
    dirs->list->setCurrentItem(cell);
    dirs->list->editItem(cell);
    QTest::keyClicks(QApplication::focusWidget(), folder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(settings->okButton, Qt::LeftButton);
    return true;
  });
  Choose("Project/Settings...");
  EXPECT_NE(CompilerLibraryCalls().find("SetSourceDirs [" + folder.toStdString() + "]"), std::string::npos)
      << CompilerLibraryCalls();
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
