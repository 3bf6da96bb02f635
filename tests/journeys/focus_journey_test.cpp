// A user keeps typing where they were while the IDE builds, runs and
// debugs; types to a running program from the Debug tab; compiles the file
// picked in the tree with its key; and reads the caret of the editor in
// front from the status bar and the margin.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/editormargin.h"
#include "settings/settingscontext.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/outputview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// Reads two lines and writes them to a file, so that what reached it can be seen.
const char* kReader =
    "#include <stdio.h>\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "  char first[64], second[64];\n"
    "  printf(\"Name? \");\n"
    "  fflush(stdout);\n"
    "  if (!fgets(first, sizeof first, stdin) || !fgets(second, sizeof second, stdin)) return 1;\n"
    "  FILE* f = fopen(\"typed.txt\", \"w\");\n"
    "  if (f) fputs(first, f), fputs(second, f), fclose(f);\n"
    "  return 0;\n"
    "}\n";

class FocusJourney : public Journey {
 protected:
  std::string CaretField() const { return ide().caretPosField()->text().toStdString(); }
  // The user clicks the Debug tab, then into its log.
  void ClickDebugLog() {
    QAbstractButton* tab = ide().outputView->TabButton(OutputViewTab::debug);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    Settle();
    LogBox* log = DebugLog();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->viewport()->rect().center());
    log->setFocus(Qt::MouseFocusReason);
    Settle();
  }
  bool InTree() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (w == ide().projectView()->Widget()) return true;
    return false;
  }
};

TEST_F(FocusJourney, TypingAfterABuildReachesTheEditorBuildAfterBuild) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  // The project opened with the keyboard in the file it reopened.
  EXPECT_EQ(FocusedEditor(), editor);
  for (int build = 1; build <= 2; ++build) {
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitBuildEnd());
    EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
    EXPECT_TRUE(ide().outputView->isVisible());
    EXPECT_EQ(FocusedEditor(), editor) << "after build " << build;
    // The Edit menu is still the editor's.
    EXPECT_NE(Item("Edit/Undo"), nullptr) << "after build " << build;
    const std::string typed = "/* typed after build " + std::to_string(build) + " */";
    Type(QString::fromStdString(typed));
    Key(QKeySequence("Ctrl+S"));
    EXPECT_NE(ReadFile("hello.c").find(typed), std::string::npos) << ReadFile("hello.c");
  }
  // The user clicks the panel: then it has the keyboard.
  ClickDebugLog();
  EXPECT_EQ(FocusedEditor(), nullptr);
  ASSERT_TRUE(Exit());
}

TEST_F(FocusJourney, ARunOrDebuggedProgramTakesWhatIsTypedInTheDebugTab) {
  CopyTree("examples");
  WriteFile("hello.c", kReader);
  ASSERT_TRUE(Start({"hello.vws"}));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  struct Case {
    const char* how;
    QKeySequence key;
  } cases[] = {{"Run", QKeySequence("Ctrl+F5")}, {"Debug", QKeySequence("F5")}, {"Run again", QKeySequence("Ctrl+F5")}};
  for (const Case& c : cases) {
    QFile::remove(Path("typed.txt"));
    ClickInto(editor, 1);
    Key(c.key);
    ASSERT_TRUE(WaitFor([&] { return ProgramInputLine()->isEnabled() && DebugLogText().contains("Name? "); }, 120))
        << c.how << ": " << DebugLogText().toStdString() << BuildLogText().toStdString();
    // Started from the editor, the keyboard stayed there.
    EXPECT_EQ(FocusedEditor(), editor) << c.how;
    // Typed into the log before the user found the input line: nothing is lost.
    ClickDebugLog();
    Type("Ada\n");
    EXPECT_EQ(focusWidget(), ProgramInputLine()) << c.how;
    Type("Lovelace\n");
    ASSERT_TRUE(WaitFor([&] { return ReadFile("typed.txt") == "Ada\nLovelace\n"; }, 60))
        << c.how << ": " << ReadFile("typed.txt") << DebugLogText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !ProgramInputLine()->isEnabled(); }, 60)) << c.how;
    ASSERT_TRUE(WaitFor([&] { return Holds("Debug/Start") && Enabled("Debug/Start"); }, 60)) << c.how;
  }
  ASSERT_TRUE(Exit());
}

TEST_F(FocusJourney, CtrlF7CompilesTheFileSelectedInTheTreeAndInTheEditorTheEditorsFile) {
  CopyTree("examples");
  WriteFile("other.c", "int other(void) { return 1; }\n");
  ListInProject("hello.vpj", "other.c");
  ASSERT_TRUE(Start({"hello.vws"}));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Text("Project/Compile hello.c"), "Compile hello.c");
  for (int round = 1; round <= 2; ++round) {
    ClickRow(Row("other.c"));
    Key(QKeySequence("Ctrl+F7"));
    ASSERT_TRUE(WaitBuildEnd());
    EXPECT_TRUE(BuildLogText().contains("other.c")) << BuildLogText().toStdString();
    EXPECT_FALSE(BuildLogText().contains("hello.c")) << BuildLogText().toStdString();
    EXPECT_TRUE(InTree()) << "round " << round;

    ClickInto(editor, 1);
    Key(QKeySequence("Ctrl+F7"));
    ASSERT_TRUE(WaitBuildEnd());
    EXPECT_TRUE(BuildLogText().contains("hello.c")) << BuildLogText().toStdString();
    EXPECT_FALSE(BuildLogText().contains("other.c")) << BuildLogText().toStdString();
    EXPECT_EQ(FocusedEditor(), editor) << "round " << round;
  }
  ASSERT_TRUE(Exit());
}

TEST_F(FocusJourney, TheStatusBarAndTheMarginShowTheCaretOfTheEditorInFront) {
  std::string longText, shortText;
  for (int i = 1; i <= 30; ++i) longText += "int l" + std::to_string(i) + ";\n";
  for (int i = 1; i <= 8; ++i) shortText += "int s" + std::to_string(i) + ";\n";
  WriteFile("long.c", longText);
  WriteFile("short.c", shortText);
  ASSERT_TRUE(Start());
  CodeEditor* longer = Open("long.c");
  CodeEditor* shorter = Open("short.c");
  ASSERT_NE(longer, nullptr);
  ASSERT_NE(shorter, nullptr);
  ClickInto(shorter, 3);
  ClickInto(longer, 18);
  EXPECT_EQ(CaretField(), "Ln 18, Col 1");
  const QColor caretRow = QColor::fromRgb(0xff000000u | app().settingsContext().colorScheme()->selectedMarginColor);
  // The row of the caret is the one highlighted in the margin.
  auto highlighted = [](CodeEditor* e, int line) {
    EditBox* box = e->editBox;
    const int y = (line - 1) * box->lineHeight() - box->scrollY() + box->lineHeight() / 2;
    return e->margin->grab().toImage().pixelColor(1, y);
  };
  struct Step {
    CodeEditor* front;
    const char* field;
    int line;
  } steps[] = {{shorter, "Ln 3, Col 1", 3}, {longer, "Ln 18, Col 1", 18}, {shorter, "Ln 3, Col 1", 3}};
  for (const Step& s : steps) {
    Key(Qt::Key_F6);  // Window > Next
    ASSERT_EQ(ActiveEditor(), s.front);
    EXPECT_EQ(CaretField(), s.field);
    EXPECT_EQ(highlighted(s.front, s.line), caretRow) << s.field;
    EXPECT_NE(highlighted(s.front, s.line == 3 ? 1 : 3), caretRow) << s.field;
  }
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
