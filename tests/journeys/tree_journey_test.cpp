// A user reshapes the example project in the tree: renames a file, adds a
// folder and a new file in it, and opens a file the project names but that
// is not on disk. The tree, the editors, the files and the .vpj follow.
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

#include "editor/codeeditor.h"
#include "projectview/dialogs/nodeproperties.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/outputview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class TreeJourney : public Journey {
 protected:
  // The next window is the node properties window: the user types `name`
  // into its Name box and presses Enter.
  void NameInProperties(const QString& name) {
    OnNextDialog([name](QDialog* dialog) {
      auto* window = qobject_cast<pdialogs::NodeProperties*>(dialog);
      if (!window) return false;
      window->nameBox->setFocus();
      window->nameBox->selectAll();
      QTest::keyClicks(window->nameBox, name);
      QTest::keyClick(window->nameBox, Qt::Key_Return);
      return true;
    });
  }
  QString ProjectRowLabel() const {
    for (const QString& label : RowLabels())
      if (label.startsWith("hello.vpj")) return label;
    return {};
  }
};

TEST_F(TreeJourney, RenamingAFileRenamesItOnDiskInTheTreeAndInItsEditor) {
  CopyTree("examples");
  WriteFile("other.c", "int other;\n");
  ASSERT_TRUE(Start({"hello.vws"}));
  DoubleClickRow(Row("hello.c"));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);

  NameInProperties("greet.c");
  ClickPopupItem(RightClickRow(Row("hello.c")), "Properties..");
  EXPECT_EQ(Row("hello.c"), nullptr) << RowLabels().join(", ").toStdString();
  ASSERT_NE(Row("greet.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("greet.c")));
  EXPECT_FALSE(QFileInfo::exists(Path("hello.c")));
  EXPECT_EQ(Editor("greet.c"), editor);
  EXPECT_EQ(TitleOf(editor), "greet.c");
  // The project file names the file as the disk does, and the user is told so.
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  EXPECT_NE(ReadFile("hello.vpj").find("\"greet.c\""), std::string::npos) << ReadFile("hello.vpj");
  EXPECT_TRUE(StatusShown("hello.c was renamed to greet.c on disk, and the project"))
      << StatusMessages().join(" | ").toStdString();
  // The Project menu names the file as it is called now, and compiles it.
  EXPECT_FALSE(Holds("Project/Compile hello.c"));
  EXPECT_EQ(Text("Project/Compile greet.c"), "Compile greet.c");
  ClickInto(editor, 1);
  Key(QKeySequence("Ctrl+F7"));
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("greet.c")) << BuildLogText().toStdString();
  EXPECT_FALSE(BuildLogText().contains("hello.c")) << BuildLogText().toStdString();

  // A name that is taken on disk is asked about; No keeps everything.
  NameInProperties("other.c");
  Answer("No");
  ClickPopupItem(RightClickRow(Row("greet.c")), "Properties..");
  EXPECT_TRUE(MessagesSeen().filter("already exists").size() == 1) << MessagesSeen().join(" | ").toStdString();
  EXPECT_NE(Row("greet.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(ReadFile("other.c"), "int other;\n");
  EXPECT_TRUE(QFileInfo::exists(Path("greet.c")));

  // Ctrl+S in the tree saves the project; it still builds.
  ClickRow(Row(ProjectRowLabel()));
  Key(QKeySequence("Ctrl+S"));
  EXPECT_NE(ReadFile("hello.vpj").find("\"greet.c\""), std::string::npos) << ReadFile("hello.vpj");
  EXPECT_EQ(ReadFile("hello.vpj").find("\"hello.c\""), std::string::npos) << ReadFile("hello.vpj");
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();

  // An edit marks the file's row; saving takes the mark away.
  ClickInto(editor, 1);
  Type("/* renamed */\n");
  EXPECT_NE(Row("greet.c *"), nullptr) << RowLabels().join(", ").toStdString();
  Key(QKeySequence("Ctrl+S"));
  EXPECT_NE(Row("greet.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(ReadFile("greet.c").rfind("/* renamed */", 0), 0u);
  ASSERT_TRUE(Exit());
}

// The file on disk and the project file never disagree about a rename,
// whatever the user answers when the project is closed, and the project
// opens again with the name the disk has.
TEST_F(TreeJourney, ARenameInPropertiesIsInTheProjectFileWhateverTheCloseQuestionIsAnswered) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  // Two renames in a row.
  const std::pair<const char*, const char*> renames[] = {{"hello.c", "greet.c"}, {"greet.c", "hi.c"}};
  for (const auto& [from, to] : renames) {
    NameInProperties(to);
    ClickPopupItem(RightClickRow(Row(from)), "Properties..");
    ASSERT_NE(Row(to), nullptr) << RowLabels().join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path(to)));
    EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  }
  // A change the user then drops: a new folder.
  ClickRow(Row(ProjectRowLabel()));
  NameInProperties("docs");
  Key(QKeySequence("Ctrl+F"));
  ASSERT_NE(Row("docs"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj * (Debug)");
  Answer("No");
  Choose("Project/Close");
  ASSERT_EQ(projectView(), nullptr);
  EXPECT_EQ(MessagesSeen().filter("Save changes to hello?").size(), 1) << MessagesSeen().join(" | ").toStdString();
  const std::string vpj = ReadFile("hello.vpj");
  EXPECT_NE(vpj.find("\"hi.c\""), std::string::npos) << vpj;
  for (const char* gone : {"\"hello.c\"", "\"greet.c\"", "docs"}) EXPECT_EQ(vpj.find(gone), std::string::npos) << vpj;
  EXPECT_TRUE(QFileInfo::exists(Path("hi.c")));
  EXPECT_FALSE(QFileInfo::exists(Path("hello.c")));
  EXPECT_FALSE(QFileInfo::exists(Path("greet.c")));
  // Closed, the project leaves the output panel showing the emptied find log.
  EXPECT_TRUE(ide().outputView->isVisible());
  EXPECT_EQ(ide().outputView->ActiveTab(), OutputViewTab::find);

  ChooseFile("hello.vpj");
  Choose("Project/Open...");
  ASSERT_TRUE(WaitFor([this] { return projectView() != nullptr; }, 20)) << MessagesSeen().join(" | ").toStdString();
  EXPECT_NE(Row("hi.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(Row("hello.c"), nullptr) << RowLabels().join(", ").toStdString();
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  const int asked = MessagesSeen().size();
  ASSERT_TRUE(Exit());
  EXPECT_EQ(MessagesSeen().size(), asked) << MessagesSeen().join(" | ").toStdString();
}

TEST_F(TreeJourney, ANewFolderAndANewFileInItLandInTheTreeOnDiskAndInTheProjectFile) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));

  ClickRow(Row(ProjectRowLabel()));
  NameInProperties("util");
  Key(QKeySequence("Ctrl+F"));
  QTreeWidgetItem* util = Row("util");
  ASSERT_NE(util, nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj * (Debug)");

  NameInProperties("util.c");
  ClickPopupItem(RightClickRow(util), "New File...");
  QTreeWidgetItem* file = Row("util.c");
  ASSERT_NE(file, nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_EQ(file->parent(), Row("util"));
  CodeEditor* editor = Editor("util/util.c");
  ASSERT_NE(editor, nullptr);
  ClickInto(editor);
  Type("int util(void) { return 1; }\n");
  Key(QKeySequence("Ctrl+S"));
  EXPECT_EQ(ReadFile("util/util.c"), "int util(void) { return 1; }\n");
  EXPECT_FALSE(QFileInfo::exists(Path("util.c")));

  ClickRow(Row("util"));
  Key(QKeySequence("Ctrl+S"));
  const std::string vpj = ReadFile("hello.vpj");
  EXPECT_NE(vpj.find("\"util\""), std::string::npos) << vpj;
  EXPECT_NE(vpj.find("\"util.c\""), std::string::npos) << vpj;
  EXPECT_EQ(vpj.find("./util.c"), std::string::npos) << vpj;
  EXPECT_EQ(ProjectRowLabel(), "hello.vpj (Debug)");
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("obj/debug.linux/util.o")) || BuildLogText().contains("util.c"))
      << BuildLogText().toStdString();
  ASSERT_TRUE(Exit());
}

TEST_F(TreeJourney, AProjectFileMissingOnDiskIsOfferedToBeMade) {
  CopyTree("examples");
  std::string vpj = ReadFile("hello.vpj");
  vpj.replace(vpj.find("\"hello.c\""), 9, "\"hello.c\", \"notes.txt\"");
  WriteFile("hello.vpj", vpj);
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(Row("notes.txt"), nullptr) << RowLabels().join(", ").toStdString();

  Answer("No");
  DoubleClickRow(Row("notes.txt"));
  EXPECT_EQ(Editor("notes.txt"), nullptr);
  Answer("Yes");
  DoubleClickRow(Row("notes.txt"));
  EXPECT_EQ(MessagesSeen().filter("File doesn't exist. Create?").size(), 2) << MessagesSeen().join(" | ").toStdString();
  CodeEditor* editor = Editor("notes.txt");
  ASSERT_NE(editor, nullptr);
  ClickInto(editor);
  Type("remember\n");
  Key(QKeySequence("Ctrl+S"));
  EXPECT_EQ(ReadFile("notes.txt"), "remember\n");
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
