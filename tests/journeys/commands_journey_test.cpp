// A user reaches the commands that used to say "not available yet" or did
// nothing: Quick Project, the Help folders, the editor's Debug items, the
// Image menu, Ctrl+F7 on a file outside the project, and saving a new file.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

#include "editor/codeeditor.h"
#include "project/workspace.h"
#include "projectview/projectview.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// Drives the IDE through its menus, keys and clicks and reads the results from menus, logs, the
// status bar and files on disk. Files and environment variables are set up before Start, so the
// IDE finds them when it opens. Dialog handlers, answers and file names are queued before the
// action that needs them, because the dialog opens inside that action. Each test ends with Exit,
// which must succeed too.
class CommandsJourney : public Journey {};

TEST_F(CommandsJourney, QuickProjectBuildsTheOpenFileInAFolderThatGoesWithIt) {
  WriteFile("solo.c", "int main(void) { return 0; }\n");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Enabled("Project/Quick..."));
  ASSERT_NE(Open("solo.c"), nullptr);
  ASSERT_TRUE(Enabled("Project/Quick..."));
  // The dialog is recognised by its class name as text, so its header is not needed. Returning
  // false tells that this dialog is not the one meant.
  OnNextDialog([](QDialog* dialog) {
    if (QString(dialog->metaObject()->className()) != "vide::pdialogs::QuickProjectDialog") return false;
    // A static library: it needs no runtime library to link.
    if (auto* type = dialog->findChild<QComboBox*>()) type->setCurrentIndex(type->findText("Static Library"));
    // Qt marks a shortcut letter with an ampersand, so a button text of "&OK" is compared as "OK".
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") b->click();
    return true;
  });
  Choose("Project/Quick...");
  ASSERT_TRUE(WaitFor([&] { return projectView() != nullptr; }, 10));
  // Nothing here presses F7: the build follows from the dialog. Either outcome ends this wait, and
  // the check after WaitBuildEnd tells them apart.
  ASSERT_TRUE(WaitFor([&] { return BuildLogText().contains("no error") || BuildLogText().contains("error"); }, 60));
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_NE(Row("solo.c"), nullptr) << RowLabels().join(", ").toStdString();
  // Kept in a variable because the folder is looked for again after the project is closed.
  const QString folder = ide().tmpPrjDir;
  // An empty path never exists, so without this check the one after closing would pass with
  // nothing proven.
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Closing the project takes the temporary folder with it; the user's file stays.
  Choose("Project/Close");
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(ReadFile("solo.c"), "int main(void) { return 0; }\n");
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, TheDesktopsOpenerOpensFoldersPagesAndDocumentsAndWhenItIsMissingTheStatusBarSaysSo) {
  // Only doc and samples are made. The Extras Folder item further down relies on there being no
  // folder for it.
  QDir().mkpath(Path("sdk/doc"));
  QDir().mkpath(Path("sdk/samples"));
  setenv("VARDO_SDK_SRC", Path("sdk").toLocal8Bit().constData(), 1);
  CopyTree("examples");
  WriteFile("guide.pdf", "%PDF-1.4\n");
  // Being listed in the project gives the file a row that can be double-clicked.
  ListInProject("hello.vpj", "guide.pdf");
  // The desktop's opener is the only program on the search path; it notes what it was given.
  WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Path("opened.txt").toStdString() + "'\n");
  // Without the execute permission the script could not be started, and the first half would fail
  // like the second.
  QFile(Path("bin/xdg-open")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // setenv changes the whole test process, so the old search path is kept and put back at the end.
  const std::string searchPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", Path("bin").toLocal8Bit().constData(), 1);
  ASSERT_TRUE(Start({"hello.vws"}));

  // The file is read anew at each call, one argument per line. Skipping empty parts drops the
  // piece after the last newline, so five openings give five entries and not six.
  auto opened = [&] { return QString::fromStdString(ReadFile("opened.txt")).split('\n', Qt::SkipEmptyParts); };
  Choose("Help/Documentation Folder");
  Choose("Help/Samples Folder");
  Choose("Project/Browse Project Folder");
  Choose("Help/Community Forums");
  DoubleClickRow(Row("guide.pdf"));
  // The opener is a process of its own and may write its line after the menu call has returned, so
  // the count is waited for before the list is compared.
  EXPECT_TRUE(WaitFor([&] { return opened().size() == 5; }, 30)) << opened().join(" | ").toStdString();
  const QStringList expected{Path("sdk/doc"), Path("sdk/samples"), QDir(workDir_.path()).absolutePath(),
                             "https://vardo-ide.invalid/forums", Path("guide.pdf")};
  EXPECT_EQ(opened(), expected);
  Choose("Help/Extras Folder");
  EXPECT_TRUE(StatusShown("Extras Folder is not installed")) << StatusMessages().join(" | ").toStdString();

  // Without the opener each of them says why, where the user looks.
  QFile::remove(Path("bin/xdg-open"));
  for (const QString& item : QStringList{"Help/Samples Folder", "Project/Browse Project Folder",
                                         "Help/Community Forums", "View/Language/Help Translate", "guide.pdf"}) {
    // Each item expects the same text, so a message left from the item before would satisfy the
    // check.
    ForgetStatusMessages();
    if (item == "guide.pdf")
      DoubleClickRow(Row("guide.pdf"));
    else
      Choose(item);
    EXPECT_TRUE(StatusShown("could not be opened: the desktop's opener (xdg-open) could not be started"))
        << item.toStdString() << ": " << StatusMessages().join(" | ").toStdString();
  }
  // Still the five from before: the failed attempts added nothing.
  EXPECT_EQ(opened().size(), 5);
  setenv("PATH", searchPath.c_str(), 1);
  unsetenv("VARDO_SDK_SRC");
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, TheEditorsDebugItemsAreInTheDebugMenuAndToggleABreakpoint) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  DoubleClickRow(Row("hello.c"));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  for (const QString& item : QStringList{"Debug/Run To Cursor", "Debug/Run To Cursor Skipping Breakpoints",
                                         "Debug/Run To Cursor At Same Level",
                                         "Debug/Run To Cursor At Same Level Skipping Breakpoints",
                                         "Debug/Toggle Breakpoint"})
    EXPECT_NE(Item(item), nullptr) << item.toStdString();
  // The breakpoint goes to the cursor's line. The cursor is not moved between the two toggles, so
  // the second one removes what the first one set: the count goes from 1 to 0.
  ClickInto(editor, 6);
  ASSERT_TRUE(Enabled("Debug/Toggle Breakpoint"));
  Choose("Debug/Toggle Breakpoint");
  Workspace* ws = projectView()->workspace();
  ASSERT_EQ(ws->breakpoints.size(), 1u);
  // Nothing was saved by hand in between, so the toggle itself has to write the breakpoint to the
  // workspace file.
  EXPECT_NE(ReadFile("hello.vws").find("breakpoints"), std::string::npos) << ReadFile("hello.vws");
  Choose("Debug/Toggle Breakpoint");
  EXPECT_TRUE(ws->breakpoints.empty());
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, CompileWithCtrlF7OnlyForFilesOfTheProjectAndTheImageMenuForPictures) {
  CopyTree("examples");
  WriteFile("stray.c", "int stray;\n");
  // A new QImage has undefined pixels, hence the fill. The file's suffix makes save write a PNG.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Path("red.png")));
  ASSERT_TRUE(Start({"hello.vws"}));

  DoubleClickRow(Row("hello.c"));
  CodeEditor* hello = Editor("hello.c");
  ASSERT_NE(hello, nullptr);
  // The item carries the name of the file in the active editor, so both its path and its text
  // change with the editor.
  EXPECT_EQ(Text("Project/Compile hello.c"), "Compile hello.c");
  ClickInto(hello, 1);
  Key(QKeySequence("Ctrl+F7"));
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("Compiling specific file(s) in project hello")) << BuildLogText().toStdString();

  CodeEditor* stray = Open("stray.c");
  ASSERT_NE(stray, nullptr);
  Answer("OK");
  ClickInto(stray, 1);
  Key(QKeySequence("Ctrl+F7"));
  ASSERT_EQ(MessagesSeen().size(), 1);
  EXPECT_TRUE(MessagesSeen().front().startsWith("File not in project error:")) << MessagesSeen().front().toStdString();
  EXPECT_TRUE(MessagesSeen().front().contains("stray.c file is not part of any project")) << MessagesSeen().front().toStdString();

  // A picture brings its Image menu; a code editor takes it away again.
  ChooseFile("red.png");
  Choose("File/Open...");
  ASSERT_NE(Item("Image/Mode"), nullptr);
  ClickInto(hello, 1);
  // The menu object outlives the picture's turn, so its action's visibility is checked and not
  // whether it exists.
  EXPECT_FALSE(ide().imageMenuPlacement.menu()->menuAction()->isVisible());
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, ANewFileAsksForANameWhenSavedAndTakesItsColouringFromIt) {
  ASSERT_TRUE(Start());
  Choose("File/New");
  CodeEditor* editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
  // Without a name there is no suffix to choose a lexer by. This also shows that the lexer found
  // after saving came from the new name.
  EXPECT_EQ(editor->lexer(), nullptr);
  ClickInto(editor);
  Type("int fresh;\n");
  ChooseFile("fresh.c");
  Key(QKeySequence("Ctrl+S"));
  EXPECT_EQ(ReadFile("fresh.c"), "int fresh;\n");
  EXPECT_EQ(TitleOf(editor), "fresh.c");
  EXPECT_NE(editor->lexer(), nullptr);
  // Saved once, it saves under its name without asking.
  ClickInto(editor, 1);
  Type("/* again */\n");
  Choose("File/Save");
  EXPECT_EQ(ReadFile("fresh.c"), "/* again */\nint fresh;\n");
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
