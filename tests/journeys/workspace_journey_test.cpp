// A user opens projects whose workspace is damaged or whose project file is
// broken, finds the files the workspace reopens shown in the tree, and adds
// a source folder in the project settings.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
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

class WorkspaceJourney : public Journey {
 protected:
  // The next window is the project settings dialog: it has the focus, shows
  // `page`, and `edit` works it (false: the test fails); then OK is clicked.
  template <class Page>
  void InProjectSettings(Page* pdialogs::ProjectSettings::*page, std::function<bool(pdialogs::ProjectSettings&)> edit) {
    OnNextDialog([page, edit](QDialog* dialog) {
      auto* settings = qobject_cast<pdialogs::ProjectSettings*>(dialog);
      if (!settings) return false;
      settings->activateWindow();
      Journey::WaitFor([settings] { return settings->isActiveWindow(); }, 5);
      settings->ShowPage(settings->*page);
      if (!edit(*settings)) return false;
      QTest::mouseClick(settings->okButton, Qt::LeftButton);
      return true;
    });
  }
  QString ProjectRowLabel() const {
    for (const QString& label : RowLabels())
      if (label.startsWith("hello.vpj")) return label;
    return {};
  }
};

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
  InProjectSettings(&pdialogs::ProjectSettings::workspaceTab, [folder](pdialogs::ProjectSettings& settings) {
    dialogs::DirectoriesBox* dirs = settings.workspaceTab->sourceDirsBox;
    QTableWidgetItem* cell = dirs->list->item(dirs->trailingRow(), 0);
    if (!cell) return false;
    // Typed into the list's empty last row.
    dirs->list->setFocus();
    dirs->list->setCurrentItem(cell);
    dirs->list->editItem(cell);
    QTest::keyClicks(QApplication::focusWidget(), folder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  });
  Choose("Project/Settings...");
  EXPECT_NE(CompilerLibraryCalls().find("SetSourceDirs [" + folder.toStdString() + "]"), std::string::npos)
      << CompilerLibraryCalls();
  ASSERT_TRUE(Exit());
}

// The settings dialog's OK writes the project: its row loses the star and
// leaving the IDE asks nothing, however often the user does it.
TEST_F(WorkspaceJourney, ProjectSettingsOKSavesTheProjectAndExitAsksNothing) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  for (const QString text : {"first words", "second words"}) {
    InProjectSettings(&pdialogs::ProjectSettings::projectTab, [text](pdialogs::ProjectSettings& settings) {
      settings.projectTab->descriptionBox->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), text);
      return true;
    });
    Choose("Project/Settings...");
    EXPECT_NE(ReadFile("hello.vpj").find(text.toStdString()), std::string::npos) << ReadFile("hello.vpj");
    EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  }
  ASSERT_TRUE(Exit());
  EXPECT_TRUE(MessagesSeen().isEmpty()) << MessagesSeen().join(" | ").toStdString();
}

// A project file with nulls, numbers and objects where names belong opens:
// what is of the wrong kind is left out and said in one window, the rest
// shows and builds, and the file itself is left as it was.
TEST_F(WorkspaceJourney, AProjectWithEntriesOfTheWrongKindOpensWithThemLeftOut) {
  CopyTree("examples");
  const std::string vpj = R"({ "version": 0.2, "moduleName": "hello", "options": { "targetFileName": "hello" },
    "configurations": [ null, { "name": "Debug", "options": { "debug": true } }, 5 ],
    "files": [ "hello.c", null, 42, { "fileName": null }, { "folder": "/", "files": [ "w.c" ] }, ".." ] })";
  WriteFile("hello.vpj", vpj);
  QFile::remove(Path("hello.vws"));
  Answer("OK");
  ASSERT_TRUE(Start({"hello.vpj"}));
  ASSERT_NE(projectView(), nullptr) << MessagesSeen().join(" | ").toStdString();
  ASSERT_EQ(MessagesSeen().size(), 1) << MessagesSeen().join(" | ").toStdString();
  const QString said = MessagesSeen().front();
  for (const char* part : {"configurations[0]", "configurations[2]", "files[1]", "files[2]", "without a file name",
                           "folder entry without a folder name (\"/\")"})
    EXPECT_TRUE(said.contains(part)) << part << " in " << said.toStdString();
  EXPECT_EQ(RowLabels().filter("hello.c").size(), 1) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(Row("w.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  ASSERT_TRUE(Exit());
  EXPECT_EQ(ReadFile("hello.vpj"), vpj);
}

// The user edits a file, the project file changes on disk and is read again:
// the edited file's row keeps its star.
TEST_F(WorkspaceJourney, AProjectReadAgainKeepsTheMarksOfEditedFiles) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  DoubleClickRow(Row("hello.c"));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  ClickInto(editor, 1);
  Type("/* unsaved */\n");
  ASSERT_NE(Row("hello.c *"), nullptr) << RowLabels().join(", ").toStdString();
  WriteFile("notes.txt", "notes\n");
  std::string vpj = ReadFile("hello.vpj");
  vpj.replace(vpj.find("\"hello.c\""), 9, "\"hello.c\", \"notes.txt\"");
  Answer("Yes");  // "Project has been modified": reload
  WriteFile("hello.vpj", vpj);
  ASSERT_TRUE(WaitFor([this] { return Row("notes.txt") != nullptr; }, 30)) << RowLabels().join(", ").toStdString();
  EXPECT_NE(Row("hello.c *"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_TRUE(MessagesSeen().filter("Project has been modified").size() == 1) << MessagesSeen().join(" | ").toStdString();
  Answer("No");  // the edit is not kept
  ASSERT_TRUE(Exit());
}

// Project > Open and Add list the project files; a workspace opens from its
// project's file, or from its own name typed into the dialog's name box.
TEST_F(WorkspaceJourney, TheProjectDialogListsProjectFilesAndATypedWorkspaceNameOpens) {
  CopyTree("examples");
  ASSERT_TRUE(Start());
  // What the dialog offers and lists in the work folder; then `typed` and Enter in its name box.
  struct Seen {
    QStringList filters, listed;
  };
  auto answerWith = [this](Seen* seen, const QString& typed) {
    OnNextDialog([this, seen, typed](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      auto* filterBox = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* list = dialog->findChild<QAbstractItemView*>("listView");
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!files || !filterBox || !list || !name) return false;
      for (int i = 0; i < filterBox->count(); ++i) seen->filters << filterBox->itemText(i);
      files->setDirectory(workDir_.path());
      auto shown = [list] {
        QStringList rows;
        for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
          rows << list->model()->index(i, 0, list->rootIndex()).data().toString();
        return rows;
      };
      // The listing fills from another thread.
      WaitFor([&] { return shown().contains("hello.vpj"); });
      seen->listed = shown();
      if (typed.isEmpty()) {
        files->reject();
        return true;
      }
      name->setFocus();
      name->clear();
      QTest::keyClicks(name, typed);
      QTest::keyClick(name, Qt::Key_Return);
      return true;
    });
  };
  for (const char* menu : {"Project/Open...", "Project/Add project to workspace..."}) {
    Seen seen;
    answerWith(&seen, menu == std::string("Project/Open...") ? "hello.vws" : "");
    Choose(menu);
    EXPECT_EQ(seen.filters, QStringList{"Project Files (*.vpj)"}) << menu;
    EXPECT_EQ(seen.listed, QStringList{"hello.vpj"}) << menu;
    ASSERT_TRUE(WaitFor([this] { return projectView() != nullptr; }, 20)) << MessagesSeen().join(" | ").toStdString();
    EXPECT_NE(Row("hello.c"), nullptr) << RowLabels().join(", ").toStdString();
  }
  EXPECT_TRUE(MessagesSeen().isEmpty()) << MessagesSeen().join(" | ").toStdString();
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
