// A user edits the example program, saves it three ways, builds, runs,
// cleans and rebuilds it; and mends a compile error found through the log.
#include <QFileInfo>
#include <QTreeWidgetItem>

#include "editor/codeeditor.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// The example program, writing a file when it runs so that the run can be seen.
const char* kProgram =
    "#include <stdio.h>\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "  FILE* f = fopen(\"ran.txt\", \"w\");\n"
    "  if (f) fputs(\"ran\\n\", f), fclose(f);\n"
    "  return 0;\n"
    "}\n";

class EditBuildJourney : public Journey {
 protected:
  // Every build command is offered again, and Build reads Build.
  void ExpectBuildCommandsOffered(const char* after) {
    EXPECT_EQ(Text("Project/Build"), "Build") << after;
    for (const QString& item : QStringList{"Project/Run", "Project/Build", "Project/Relink", "Project/Rebuild",
                                           "Project/Clean Target", "Project/Clean", "Project/Real Clean",
                                           "Debug/Start"})
      EXPECT_TRUE(Enabled(item)) << item.toStdString() << " after " << after;
  }
};

TEST_F(EditBuildJourney, EditsSavesBuildsRunsCleansAndRebuildsTheExample) {
  CopyTree("examples");
  WriteFile("hello.c", kProgram);
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);

  DoubleClickRow(Row("hello.c"));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);

  // Ctrl+S saves the code editor.
  ClickInto(editor, 1);
  Type("/* one */\n");
  EXPECT_EQ(TitleOf(editor), "hello.c*");
  Key(QKeySequence("Ctrl+S"));
  WaitFor([&] { return ReadFile("hello.c").find("/* one */") != std::string::npos; }, 10);
  EXPECT_EQ(ReadFile("hello.c").rfind("/* one */\n#include", 0), 0u) << ReadFile("hello.c");
  EXPECT_EQ(TitleOf(editor), "hello.c");

  // File > Save does too.
  ClickInto(editor, 1);
  Type("/* two */\n");
  EXPECT_EQ(TitleOf(editor), "hello.c*");
  Choose("File/Save");
  EXPECT_NE(ReadFile("hello.c").find("/* two */"), std::string::npos);
  EXPECT_EQ(TitleOf(editor), "hello.c");

  // And Save All.
  ClickInto(editor, 1);
  Type("/* three */\n");
  EXPECT_EQ(TitleOf(editor), "hello.c*");
  Choose("File/Save All");

  EXPECT_NE(ReadFile("hello.c").find("/* three */"), std::string::npos);
  EXPECT_EQ(TitleOf(editor), "hello.c");

  // F7 builds, and the build commands are offered again afterwards.
  ClickInto(editor);
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("obj/debug.linux/hello"))) << BuildLogText().toStdString();
  ExpectBuildCommandsOffered("F7");

  // Ctrl+F5 runs the program.
  Key(QKeySequence("Ctrl+F5"));
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(Path("ran.txt")); }, 30)) << BuildLogText().toStdString();
  ExpectBuildCommandsOffered("Ctrl+F5");

  Choose("Project/Clean");
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("Cleaning project hello")) << BuildLogText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path("obj/debug.linux/hello")));
  ExpectBuildCommandsOffered("Clean");

  Choose("Project/Rebuild");
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("Rebuilding project hello")) << BuildLogText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("obj/debug.linux/hello"))) << BuildLogText().toStdString();
  ExpectBuildCommandsOffered("Rebuild");
  ASSERT_TRUE(Exit());
}

TEST_F(EditBuildJourney, ADebugRunLeavesTheBuildCommandsOffered) {
  CopyTree("examples");
  WriteFile("hello.c", kProgram);
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);
  Key(Qt::Key_F5);
  // The program runs under the debugger to its end (no breakpoints).
  EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(Path("ran.txt")); }, 60)) << BuildLogText().toStdString();
  ASSERT_TRUE(WaitBuildEnd());
  ASSERT_TRUE(WaitFor([&] { return Holds("Debug/Start") && Enabled("Debug/Start"); }, 60))
      << DebugLogText().toStdString();
  ExpectBuildCommandsOffered("a debug run");
  ASSERT_TRUE(Exit());
}

TEST_F(EditBuildJourney, ACompileErrorLeadsToItsLineAndIsMended) {
  CopyTree("examples");
  WriteFile("hello.c", "#include <stdio.h>\n\nint main(void)\n{\n  printf(\"hi\\n\")\n  return 0;\n}\n");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);

  Choose("Project/Build");
  ASSERT_TRUE(WaitBuildEnd());
  const QString log = BuildLogText();
  EXPECT_TRUE(log.contains("1 error")) << log.toStdString();
  ExpectBuildCommandsOffered("a failed build");

  // The error line leads to the file at its line, with the keyboard there.
  ASSERT_TRUE(DoubleClickLogLine(BuildLog(), "error:"));
  CodeEditor* editor = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (editor = Editor("hello.c")) != nullptr; }, 10));
  EXPECT_EQ(ActiveEditor(), editor);
  EXPECT_TRUE(CaretLine(editor) == 5 || CaretLine(editor) == 6) << CaretLine(editor);
  EXPECT_EQ(FocusedEditor(), editor);

  // Mend it where the caret is, save and build clean.
  ClickInto(editor, 5);
  Key(Qt::Key_End);
  Type(";");
  Key(QKeySequence("Ctrl+S"));
  EXPECT_NE(ReadFile("hello.c").find("printf(\"hi\\n\");"), std::string::npos) << ReadFile("hello.c");
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
