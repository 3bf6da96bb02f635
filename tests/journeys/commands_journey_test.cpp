// A user reaches the commands that used to say "not available yet" or did
// nothing: Quick Project, the Help folders, the editor's Debug items, the
// Image menu, Ctrl+F7 on a file outside the project, and saving a new file.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include "editor/codeeditor.h"
#include "project/workspace.h"
#include "projectview/projectview.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class CommandsJourney : public Journey {
 protected:
  QString StatusText() const { return app().mainFrame().statusBar()->currentMessage(); }
};

TEST_F(CommandsJourney, QuickProjectBuildsTheOpenFileInAFolderThatGoesWithIt) {
  WriteFile("solo.c", "int main(void) { return 0; }\n");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Enabled("Project/Quick..."));
  ASSERT_NE(Open("solo.c"), nullptr);
  ASSERT_TRUE(Enabled("Project/Quick..."));
  OnNextDialog([](QDialog* dialog) {
    if (QString(dialog->metaObject()->className()) != "vide::pdialogs::QuickProjectDialog") return false;
    // A static library: it needs no runtime library to link.
    if (auto* type = dialog->findChild<QComboBox*>()) type->setCurrentIndex(type->findText("Static Library"));
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") b->click();
    return true;
  });
  Choose("Project/Quick...");
  ASSERT_TRUE(WaitFor([&] { return projectView() != nullptr; }, 10));
  ASSERT_TRUE(WaitFor([&] { return BuildLogText().contains("no error") || BuildLogText().contains("error"); }, 60));
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_NE(Row("solo.c"), nullptr) << RowLabels().join(", ").toStdString();
  const QString folder = ide().tmpPrjDir;
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Closing the project takes the temporary folder with it; the user's file stays.
  Choose("Project/Close");
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(ReadFile("solo.c"), "int main(void) { return 0; }\n");
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, TheHelpFoldersOpenWhereTheyAreInstalledAndSaySoWhenNot) {
  QDir().mkpath(Path("sdk/doc"));
  QDir().mkpath(Path("sdk/samples"));
  setenv("VARDO_SDK_SRC", Path("sdk").toLocal8Bit().constData(), 1);
  ASSERT_TRUE(Start());
  QStringList opened;
  ide().documentServices().shellOpen = [&](const QString& path) {
    opened << path;
    return true;
  };
  Choose("Help/Documentation Folder");
  Choose("Help/Samples Folder");
  EXPECT_EQ(opened, (QStringList{Path("sdk/doc"), Path("sdk/samples")}));
  Choose("Help/Extras Folder");
  EXPECT_EQ(opened.size(), 2);
  EXPECT_TRUE(StatusText().contains("Extras Folder is not installed")) << StatusText().toStdString();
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
  ClickInto(editor, 6);
  ASSERT_TRUE(Enabled("Debug/Toggle Breakpoint"));
  Choose("Debug/Toggle Breakpoint");
  Workspace* ws = projectView()->workspace();
  ASSERT_EQ(ws->breakpoints.size(), 1u);
  EXPECT_NE(ReadFile("hello.vws").find("breakpoints"), std::string::npos) << ReadFile("hello.vws");
  Choose("Debug/Toggle Breakpoint");
  EXPECT_TRUE(ws->breakpoints.empty());
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, CompileWithCtrlF7OnlyForFilesOfTheProjectAndTheImageMenuForPictures) {
  CopyTree("examples");
  WriteFile("stray.c", "int stray;\n");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Path("red.png")));
  ASSERT_TRUE(Start({"hello.vws"}));

  DoubleClickRow(Row("hello.c"));
  CodeEditor* hello = Editor("hello.c");
  ASSERT_NE(hello, nullptr);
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
  EXPECT_FALSE(ide().imageMenuPlacement.menu()->menuAction()->isVisible());
  ASSERT_TRUE(Exit());
}

TEST_F(CommandsJourney, ANewFileAsksForANameWhenSavedAndTakesItsColouringFromIt) {
  ASSERT_TRUE(Start());
  Choose("File/New");
  CodeEditor* editor = ActiveEditor();
  ASSERT_NE(editor, nullptr);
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
