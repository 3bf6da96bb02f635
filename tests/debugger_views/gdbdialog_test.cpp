/*
 * Checks how single GDB reply lines turn into a tree of rows, and how the command dialog sends
 * commands, keeps their history and shows the replies. The tree tests use no widgets: OneLine
 * feeds one line to AddReplyLine, and Texts flattens one level of the result for comparison. The
 * dialog tests run on a FakeConsole that answers from inside SendCommand, so the replies are there
 * once the key press or OnCommand returns.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "debugger/views/factories.h"
#include "debugger/views/gdbreplytree.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

// Children's texts of a row, for comparing whole levels.
std::vector<std::string> Texts(const ReplyRow& row) {
  std::vector<std::string> out;
  for (const ReplyRow& c : row.children) out.push_back(c.text);
  return out;
}

ReplyRow OneLine(std::string_view line) {
  ReplyRow root{"Output", {}};
  AddReplyLine(root, line);
  return root;
}

using Strings = std::vector<std::string>;

// An empty top list means the line must leave no row at all, as for an empty stream text. The
// command token is dropped, so 12^done shows as ^done, and a field that does not parse becomes a
// "Bad" row after the good ones instead of losing them.
TEST(GdbReplyTree, EachRecordKindGetsItsRows) {
  struct Case {
    const char* line;
    Strings top;    // the rows under the root
    Strings first;  // the rows under the first of them
  } cases[] = {
      {"(gdb) ", {"(gdb) "}, {}},
      {"(GDB)", {"(GDB)"}, {}},
      {"(not a prompt", {"Unknown prompt"}, {"(not a prompt"}},
      {"&\"warning: \\\"x\\\"\\tno\\n\"", {"warning: \"x\"\tno"}, {}},
      {"&\"\\n\"", {}, {}},
      {"~\"[Inferior 1 (process 9) exited normally]\\n\"", {"Inferior 1 (process 9) exited normally"}, {}},
      {"~\"\"", {}, {}},
      {"+download,{section=\".text\"}", {"+download"}, {"Unknown status-async-output"}},
      {"=thread-created,id=\"1\",group-id=\"i1\"", {"=thread-created"}, {"id=\"1\"", "group-id=\"i1\""}},
      {"=breakpoint-modified,bkpt={}", {"=breakpoint-modified"}, {"Unknown notify-async-output"}},
      {"*running,thread-id=\"all\"", {"*running"}, {"Unknown exec-async-output"}},
      {"^error,msg=\"No symbol \\\"x\\\".\"", {"^error"}, {"msg=\"No symbol \\\"x\\\".\""}},
      {"^done,value=\"42\",junk", {"^done"}, {"value: 42", "Bad"}},
      {"^weird,a=\"1\"", {"^weird"}, {"Unknown output"}},
      {"12^done,value=\"1\"", {"^done"}, {"value: 1"}},
      {"hello from the program", {"Unknown output"}, {"hello from the program"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    ReplyRow root = OneLine(c.line);
    EXPECT_EQ(Texts(root), c.top) << c.line;
    // EXPECT_EQ does not stop the test, so a line that wrongly gave no rows would reach
    // children[0] without this check. An empty first list is not compared, so those cases say
    // nothing about deeper rows.
    if (!c.first.empty() && !root.children.empty()) {
      EXPECT_EQ(Texts(root.children[0]), c.first) << c.line;
    }
  }
}

TEST(GdbReplyTree, APathFieldListsEachFolderAsARow) {
  ReplyRow root = OneLine("^done,path=\"/usr/local/bin:/usr/bin:/bin\"");
  const ReplyRow* path = root.children.at(0).Find("path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(Texts(*path), (Strings{"/usr/local/bin", "/usr/bin", "/bin"}));

  // The same splitting at colons applies to console text that announces the path. Assigning root
  // replaces its rows, so the path pointer from above must not be used from here on.
  root = OneLine("~\"Executable and object file path: /opt/x:/usr/bin\\n\"");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(Texts(root.children[0]), (Strings{"/opt/x", "/usr/bin"}));
}

TEST(GdbReplyTree, StopsStacksAndBreakpointsOpenTheirFrames) {
  ReplyRow root = OneLine(
      "*stopped,reason=\"breakpoint-hit\",bkptno=\"1\",frame={addr=\"0x401136\",func=\"main\","
      "args=[{name=\"argc\",value=\"1\"},{name=\"argv\",value=\"0x7ffe\"}],file=\"app.c\",line=\"5\"},thread-id=\"1\"");
  const ReplyRow& stopped = root.children.at(0);
  EXPECT_EQ(stopped.text, "*stopped");
  ASSERT_EQ(stopped.children.size(), 4u);
  EXPECT_EQ(stopped.children[0].text, "reason: breakpoint-hit");
  // The stop record has four fields: reason, bkptno, frame and thread-id. The frame field is a row
  // whose child is the frame itself; its address moves into that row's text and is not repeated
  // among the frame's fields.
  const ReplyRow& frame = stopped.children[2].children.at(0);
  EXPECT_EQ(frame.text, "frame (0x401136)");
  EXPECT_EQ(Texts(frame), (Strings{"func: main", "args", "file: app.c", "line: 5"}));
  EXPECT_EQ(Texts(frame.children[1]), (Strings{"arg argc = 1", "arg argv = 0x7ffe"}));

  root = OneLine("^done,stack=[frame={level=\"0\",addr=\"0x1\",func=\"f\"},frame={level=\"1\",addr=\"0x2\",func=\"main\"}]");
  const ReplyRow* stack = root.children.at(0).Find("stack");
  ASSERT_NE(stack, nullptr);
  // The level goes in front of the frame's text and the address behind it, so for the second frame
  // only func is left as a child row.
  EXPECT_EQ(Texts(*stack), (Strings{"0 frame (0x1)", "1 frame (0x2)"}));
  EXPECT_EQ(Texts(stack->children[1]), (Strings{"func: main"}));

  root = OneLine("^done,bkpt={number=\"1\",type=\"breakpoint\",line=\"12\"}");
  const ReplyRow* bkpt = root.children.at(0).Find("bkpt");
  ASSERT_NE(bkpt, nullptr);
  EXPECT_EQ(Texts(*bkpt), (Strings{"number: 1", "type: breakpoint", "line: 12"}));
}

// The 5000 fields must exceed the limit for the cut to show. If maxReplyPieces were raised above
// 5001, this loop would have to grow with it, or the expected count could not be reached.
TEST(GdbReplyTree, AHugeRecordIsCutAtTheLimitOfPieces) {
  std::string line = "=library-loaded";
  for (int i = 0; i < 5000; ++i) line += ",a=\"1\"";
  ReplyRow root = OneLine(line);
  EXPECT_EQ(root.children.at(0).children.size(), maxReplyPieces - 1);
}

class FakeConsole : public GdbConsole {
public:
  Strings sent;
  bool refuse = false;
  // The replies are handed over before the status returns, so the dialog must be ready to take
  // output while its own call is still running. A refused command is neither recorded in sent nor
  // answered.
  GdbConsoleStatus SendCommand(std::string_view command, GdbConsoleOutput& output) override {
    if (refuse) return {false, "No GDB session is running."};
    sent.emplace_back(command);
    // The line holds a backslash and an n, not a real line break, as GDB escapes its stream text.
    // The command is inserted without escaping, so test commands should hold no quotes.
    output.AddOutput("~\"reply to " + std::string(command) + "\\n\"");
    output.AddOutput("^done");
    output.AddOutput("(gdb) ");
    return {true, {}};
  }
};

class GdbDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureApp();
    dialog = CreateGDBDialog(&console, QFont("Monospace", 9));
  }
  // Runs before the fixture's members are destroyed, so the dialog goes while the console it was
  // given still exists.
  void TearDown() override { delete dialog; }
  FakeConsole console;
  GDBDialog* dialog = nullptr;
};

TEST_F(GdbDialogTest, TheWindowAndItsButtons) {
  EXPECT_EQ(dialog->windowTitle(), "GDB Command");
  EXPECT_EQ(dialog->size(), QSize(800, 600));
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  Strings labels, commands;
  for (TagButton* b : dialog->buttons()) {
    labels.push_back(b->text().toStdString());
    commands.push_back(b->command());
  }
  EXPECT_EQ(labels, (Strings{"libs", "paths", "wd", "pths", "temp"}));
  EXPECT_EQ(commands, (Strings{"info shared", "-environment-path", "-environment-pwd", "-environment-directory",
                               "-environment-temp"}));
  // Index 2 is "wd". One click sends its command, without the command box or Enter.
  dialog->buttons()[2]->click();
  EXPECT_EQ(console.sent, Strings{"-environment-pwd"});
}

TEST_F(GdbDialogTest, EnterSendsTheCommandAndTheRepliesShowAsTextAndTree) {
  dialog->show();
  QLineEdit* box = dialog->commandBox();
  box->setText("-stack-info-depth");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(console.sent, Strings{"-stack-info-depth"});
  EXPECT_EQ(dialog->historyList()->count(), 1);
  // The text box keeps the raw replies, one per line, while the tree below shows the first one
  // unescaped and without its line break.
  EXPECT_EQ(dialog->outputBox()->toPlainText(), "~\"reply to -stack-info-depth\\n\"\n^done\n(gdb) \n");
  QTreeWidgetItem* root = dialog->tree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Output");
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0), "reply to -stack-info-depth");
  // The sent command stays in the box, selected, so typing the next one replaces it.
  EXPECT_EQ(box->selectedText(), "-stack-info-depth");
}

TEST_F(GdbDialogTest, ControlCharactersAreRefusedAndSaidSo) {
  // A tab, a line break and an escape character. GDB reads commands line by line, so the second
  // text would reach it as two commands. The whole text is refused, and it leaves no history
  // entry.
  for (const char* text : {"info\tshared", "print 1\n-exec-run", "x\x1b"}) {
    dialog->OnCommand(text);
    EXPECT_TRUE(console.sent.empty()) << text;
    EXPECT_TRUE(dialog->commands().empty());
    EXPECT_TRUE(dialog->statusLabel()->text().contains("control character"));
  }
  dialog->OnCommand("   ");  // nothing to send
  EXPECT_TRUE(dialog->commands().empty());
  // Blanks around a command are trimmed before it is sent, and a command that goes through leaves
  // no message in the status label.
  dialog->OnCommand("  info frame ");
  EXPECT_EQ(console.sent, Strings{"info frame"});
  EXPECT_TRUE(dialog->statusLabel()->text().isEmpty());
}

TEST_F(GdbDialogTest, ACommandThatWasNotSentStaysInTheHistoryWithTheReason) {
  console.refuse = true;
  dialog->OnCommand("info threads");
  EXPECT_EQ(dialog->commands().size(), 1u);
  EXPECT_EQ(dialog->statusLabel()->text(), "No GDB session is running.");
  // No reply came, so not even the "Output" root is made.
  EXPECT_EQ(dialog->tree()->topLevelItemCount(), 0);
}

TEST_F(GdbDialogTest, UpAndDownWalkTheHistoryAndStopAtItsEnds) {
  QLineEdit* box = dialog->commandBox();
  QTest::keyClick(box, Qt::Key_Up);  // empty history: nothing
  EXPECT_EQ(dialog->current(), -1);

  // Each added command becomes the current one, so after three the index is 2, and output is
  // stored with the newest command.
  for (const char* c : {"one", "two", "three"}) dialog->AddCommand(c);
  dialog->AddOutput("^done,value=\"3\"");
  EXPECT_EQ(dialog->current(), 2);
  EXPECT_EQ(dialog->commands()[2].outputs, Strings{"^done,value=\"3\""});
  QTest::keyClick(box, Qt::Key_Up);
  QTest::keyClick(box, Qt::Key_Up);
  EXPECT_EQ(dialog->current(), 0);
  EXPECT_EQ(box->text(), "one");
  EXPECT_EQ(dialog->outputBox()->toPlainText(), "");
  QTest::keyClick(box, Qt::Key_Up);  // at the first: stays
  EXPECT_EQ(dialog->current(), 0);
  // From index 0 the three presses go to 1, 2 and again 2; the walk does not wrap round to the
  // first command.
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);  // at the last: stays
  EXPECT_EQ(dialog->current(), 2);
  EXPECT_EQ(box->text(), "three");
  EXPECT_EQ(dialog->outputBox()->toPlainText(), "^done,value=\"3\"\n");

  // Choosing a history row makes its command current.
  dialog->historyList()->setCurrentRow(1);
  EXPECT_EQ(dialog->current(), 1);
  EXPECT_EQ(box->text(), "two");
  // A reply for the last command does not disturb the one shown.
  dialog->AddOutput("(gdb) ");
  // The prompt belongs to "three", the newest command, while "two" is shown, and "two" has no
  // output of its own.
  EXPECT_EQ(dialog->outputBox()->toPlainText(), "");
}

// Output needs a command to be stored with, so before the first one it is dropped. An empty
// command makes no history entry and an empty reply no output line.
TEST_F(GdbDialogTest, OutputWithoutACommandAndEmptyTextsAreIgnored) {
  dialog->AddOutput("^done");
  dialog->AddCommand("");
  EXPECT_TRUE(dialog->commands().empty());
  dialog->AddCommand("info frame");
  dialog->AddOutput("");
  EXPECT_TRUE(dialog->commands()[0].outputs.empty());
}

}  // namespace
}  // namespace vide
