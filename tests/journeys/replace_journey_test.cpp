// A user replaces a text in files while one of them is open, with edits of
// their own not saved yet.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/codeeditor.h"
#include "shell/find/findinfilesdialog.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/outputview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class ReplaceJourney : public Journey {};

TEST_F(ReplaceJourney, AnOpenFileIsReplacedInItsEditorAsOneUndoStepAndOthersOnDisk) {
  WriteFile("notes.c", "int old = 1;\n");
  WriteFile("other.c", "int old = 2;\n");
  ASSERT_TRUE(Start({"notes.c"}));  // opened from the command line
  CodeEditor* editor = Editor("notes.c");
  ASSERT_NE(editor, nullptr);
  Key(QKeySequence(Qt::CTRL | Qt::Key_End));
  Type("// mine: old");
  Key(QKeySequence(Qt::Key_Return));
  ASSERT_TRUE(editor->IsModified());
  const std::string edited = *editor->DocumentText();
  ASSERT_EQ(edited, "int old = 1;\n// mine: old\n");

  Choose("File/Replace In Files...");
  FindInFilesDialog* dialog = app().findInFilesDialog();
  ASSERT_TRUE(WaitFor([dialog] { return dialog->isVisible(); }, 10));
  EXPECT_EQ(dialog->windowTitle(), "Replace In Files");
  // No window manager hands the new window the keyboard: the user's first click would.
  dialog->activateWindow();
  ASSERT_TRUE(WaitFor([dialog] { return dialog->isActiveWindow(); }, 10));
  ASSERT_EQ(focusWidget(), dialog->whatEdit());
  Type("old");
  Click(dialog->whereEdit(), dialog->whereEdit()->rect().center());
  Key(QKeySequence::SelectAll);
  Type(Path(""));
  Click(dialog->replaceEdit(), dialog->replaceEdit()->rect().center());
  Type("fresh");
  EXPECT_EQ(dialog->whereEdit()->text(), Path(""));
  EXPECT_EQ(dialog->searchString(), "old");
  EXPECT_EQ(dialog->replaceString(), "fresh");
  QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([dialog] { return !dialog->IsRunning(); }, 60));
  Settle();

  // The editor has the replacement, over the user's own edits; the file on
  // disk waits for the user to save; the file that was not open is replaced.
  EXPECT_EQ(*editor->DocumentText(), "int fresh = 1;\n// mine: fresh\n");
  EXPECT_TRUE(editor->IsModified());
  EXPECT_EQ(ReadFile("notes.c"), "int old = 1;\n");
  EXPECT_EQ(ReadFile("other.c"), "int fresh = 2;\n");
  LogBox* log = ide().outputView->findBox();
  log->FlushPending();
  const QString shown = log->toPlainText();
  EXPECT_TRUE(shown.contains("notes.c:2:10       > // mine: fresh")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Replaced 2 matches in \"notes.c\" in its open editor (not saved yet)"))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains("Completed search replaced a total of 3 matches in 2 out of the 2 files searched"))
      << shown.toStdString();
  EXPECT_TRUE(MessagesSeen().isEmpty()) << "no question about the file being changed elsewhere: "
                                        << MessagesSeen().join("; ").toStdString();

  // One undo takes the whole replacement back and keeps the user's edits.
  ClickText(editor, 1);  // back into the editor from the find log
  Choose("Edit/Undo");
  EXPECT_EQ(*editor->DocumentText(), edited);

  Answer("No");  // do not save notes.c
  ASSERT_TRUE(Exit());
  EXPECT_EQ(ReadFile("notes.c"), "int old = 1;\n");
}

TEST_F(ReplaceJourney, FilesTheProjectListsOutsideItsFolderAreAskedForAndLoggedByTheirFullPath) {
  WriteFile("p/in.c", "int old;\n");
  WriteFile("sys/sys.c", "int old;\n");
  WriteFile("p/p.vpj", R"J({ "version": 0.2, "moduleName": "p", "files": [ "in.c", "../sys/sys.c" ] })J");
  WriteFile("p/p.vws", R"J({
  format: "Vardo IDE Workspace File",
  version: "0.1",
  workspace: { name: "p", activeCompiler: "Default", bitDepth: 0,
               addedProjects: [ { path: "p.vpj", activeConfig: "Debug" } ], openedFiles: [ ] },
}
)J");
  ASSERT_TRUE(Start({"p/p.vws"}));
  FindInFilesDialog* dialog = app().findInFilesDialog();
  // The user replaces over the project twice: first says no, then yes.
  for (const QString& answer : {QString("Cancel"), QString("Yes")}) {
    Choose("File/Replace In Files...");
    ASSERT_TRUE(WaitFor([dialog] { return dialog->isVisible(); }, 10));
    // No window manager hands the new window the keyboard: the user's first click would.
    dialog->activateWindow();
    ASSERT_TRUE(WaitFor([dialog] { return dialog->isActiveWindow(); }, 10));
    // The text to find has the focus and all of it selected.
    ASSERT_EQ(focusWidget(), dialog->whatEdit());
    Type("old");
    // The list of places opens under the click; the project's row is the last.
    Click(dialog->findInBox(), dialog->findInBox()->rect().center());
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10));
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10));
    ASSERT_EQ(dialog->findInBox()->currentText(), "p Project");
    Click(dialog->replaceEdit(), dialog->replaceEdit()->rect().center());
    Key(QKeySequence::SelectAll);
    Type("fresh");
    EXPECT_EQ(dialog->replaceString(), "fresh");
    Answer(answer);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return !MessagesSeen().isEmpty(); }, 30));
    EXPECT_TRUE(MessagesSeen().last().contains("1 of the files this replacement would change lie outside the project "
                                               "folder, such as " + Path("sys/sys.c")))
        << MessagesSeen().last().toStdString();
    ASSERT_TRUE(WaitFor([dialog] { return !dialog->IsRunning(); }, 60));
    Settle();
    if (answer == "Cancel") {
      EXPECT_EQ(ReadFile("sys/sys.c"), "int old;\n");
      EXPECT_EQ(ReadFile("p/in.c"), "int old;\n");
      if (dialog->isVisible()) Click(dialog->cancelButton(), dialog->cancelButton()->rect().center());
      continue;
    }
    EXPECT_EQ(ReadFile("sys/sys.c"), "int fresh;\n");
    EXPECT_EQ(ReadFile("p/in.c"), "int fresh;\n");
    LogBox* log = ide().outputView->findBox();
    log->FlushPending();
    const QString shown = log->toPlainText();
    EXPECT_TRUE(shown.contains("Replaced 1 match in \"" + Path("sys/sys.c") + "\"")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("../sys")) << shown.toStdString();
  }
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
