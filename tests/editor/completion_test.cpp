// Completion list, parameter tips and typing triggers through the real
// edit box, offscreen.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "tests/editor/fakes.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

// The lone "|" inside F marks the caret and is removed before loading. It stands behind the
// declarations, so c, p, k and number are all in scope. Circle adds two members to the five of
// Shape, which gives the seven rows the tests expect.
const char* const kSource = R"(enum Color { red, green, blue };
enum Size { small, large };
class Shape
{
public:
   int x, y;
   Color color;
   virtual void Draw(int depth);
   void Move(int dx, int dy) { x += dx; }
};
class Circle : Shape
{
   int radius;
   void Grow(int by, const char * why) { radius += by; }
};
int Sum(int a, int b) { return a + b; }
int Absolute(int v) { return v; }
void F(Circle c, Circle * p)
{
   Color k;
   int number;
|
}
)";

// Unlike a fake, the parser here works on the compiler library, so the lists hold library names
// beside those of the source.
class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library must be loaded before a parser is built on it. A fatal failure here makes gtest
    // skip the test body.
    ASSERT_TRUE(LoadLibraryOnce());
    parser = std::make_unique<VxCodeParser>(compilerLibrary());
  }
  std::unique_ptr<CodeEditor> Open(const char* marked) {
    const MarkedSource m = StripMarks(marked);
    const QString path = dir.filePath("unit.vx");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(m.text.data(), static_cast<qint64>(m.text.size()));
    f.close();
    auto e = std::make_unique<CodeEditor>(&host, parser.get());
    EXPECT_TRUE(e->LoadFile(path.toStdString()));
    e->resize(700, 500);
    e->show();
    // The marks count lines and characters from one, the edit box from zero. Source without a mark
    // leaves the caret where the load put it.
    if (!m.carets.empty()) e->editBox->GoToPosition(m.carets[0].line - 1, m.carets[0].charPos - 1);
    QCoreApplication::processEvents();
    return e;
  }
  // Sends real key events, since the list, the tip and the triggers react to typing, then settles
  // so that caret reports have arrived before a check.
  static void Type(CodeEditor& e, const char* text) {
    QTest::keyClicks(e.editBox, text);
    Settle(e);
  }
  static void Key(CodeEditor& e, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(e.editBox, key, mods);
    Settle(e);
  }
  // Scintilla reports caret moves when it paints.
  static void Settle(CodeEditor& e) {
    e.editBox->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  static std::string Line(CodeEditor& e) {
    return e.editBox->LineBytes(e.editBox->lineNumber()).toStdString();
  }
  static std::string Current(CodeEditor& e) {
    // A negative row means that no entry is current, which is not the same as the list being
    // hidden.
    const int row = e.memberListCurrent();
    return row < 0 ? std::string("<none>") : e.memberListBox->item(row)->text().toStdString();
  }
  static std::vector<std::string> Rows(CodeEditor& e) {
    std::vector<std::string> out;
    for (int i = 0; i < e.memberListBox->count(); ++i) out.push_back(e.memberListBox->item(i)->text().toStdString());
    return out;
  }

  QTemporaryDir dir;
  FakeHost host;
  std::unique_ptr<VxCodeParser> parser;
};

TEST_F(Completion, DotListsTheMembersOfTheClassAndItsBases) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  // Own and inherited members form a single list, sorted without regard to case: "color" comes
  // before "Draw".
  EXPECT_EQ(Rows(*e), (std::vector<std::string>{"color", "Draw", "Grow", "Move", "radius", "x", "y"}));
}


TEST_F(Completion, ArrowListsThePointedClassAndDotAfterNothingShowsNothing) {
  auto e = Open(kSource);
  Type(*e, "   p-");
  // A minus sign may still become a subtraction, so the list waits for the complete arrow.
  EXPECT_FALSE(e->memberListVisible);  // only once the '>' is typed
  Type(*e, ">");
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Rows(*e).size(), 7u);
  Key(*e, Qt::Key_Escape);
  EXPECT_FALSE(e->memberListVisible);
  Key(*e, Qt::Key_Return);
  Type(*e, "   number.");
  EXPECT_FALSE(e->memberListVisible);  // an int has no members
}

TEST_F(Completion, TypingNarrowsAndEnterInsertsTheRow) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  Type(*e, "ra");
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Current(*e), "radius");
  EXPECT_TRUE(e->memberListSelected());
  Key(*e, Qt::Key_Return);
  EXPECT_FALSE(e->memberListVisible);
  EXPECT_EQ(Line(*e), "   c.radius");
  // Three blanks, "c." and "radius" make 3 + 2 + 6 = 11, so the caret is right behind the inserted
  // name.
  EXPECT_EQ(e->editBox->charPos(), 11);
}

TEST_F(Completion, BackspaceWidensAndPunctuationAcceptsTheSelectedRow) {
  auto e = Open(kSource);
  Type(*e, "   c.Gr");
  ASSERT_TRUE(e->memberListVisible);
  Key(*e, Qt::Key_Backspace);
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Current(*e), "Grow");  // "G": the first row beginning with it
  // The "r" narrows the list again; "(" accepts "Grow" and is then inserted itself.
  Type(*e, "r(");
  EXPECT_FALSE(e->memberListVisible);
  // The expected text has ten characters but eleven are taken, so a further character right after
  // the parenthesis would fail the check.
  EXPECT_EQ(Line(*e).substr(0, 11), "   c.Grow(");
  // '(' after a method name opens the tip with the first parameter current.
  ASSERT_TRUE(e->tipVisible);
  EXPECT_EQ(e->BoldTipText(), "int by");
}

TEST_F(Completion, CaseInsensitiveMatchIsCurrentButNotSelected) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  Type(*e, "RAD");
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Current(*e), "radius");
  // Current and selected are separate states. A match that differs in case is shown as current,
  // but Return accepts a row only when it is selected.
  EXPECT_FALSE(e->memberListSelected());
  Key(*e, Qt::Key_Return);  // not inserted: the line breaks and the list closes
  EXPECT_FALSE(e->memberListVisible);
  EXPECT_EQ(e->editBox->LineBytes(e->editBox->lineNumber() - 1).toStdString(), "   c.RAD");
}

TEST_F(Completion, CtrlSpaceCompletesASingleMatchAtOnce) {
  auto e = Open(kSource);
  // One name in scope begins with "Sg", so it is inserted without showing a list.
  Type(*e, "   Sg");
  Key(*e, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_FALSE(e->memberListVisible);
  EXPECT_EQ(Line(*e), "   Sgn");
  // Two entries begin with "Ab": the list opens with the first one current.
  Key(*e, Qt::Key_Return);
  Type(*e, "   Ab");
  Key(*e, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Current(*e), "Abs");
}

TEST_F(Completion, CtrlSpaceListsTheScopeAndIgnoresAKeywordPrefix) {
  auto e = Open(kSource);
  Type(*e, "   return");
  Key(*e, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(e->memberListVisible);
  const auto rows = Rows(*e);
  // The names cover parameters, locals, functions and types of the source; Min and Sgn aren't
  // declared there and come from the library. Taken as a prefix, "return" would have filtered them
  // out.
  for (const char* name : {"c", "p", "k", "number", "Sum", "Absolute", "F", "Circle", "Shape", "Color", "Min", "Sgn"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name;
  EXPECT_EQ(Line(*e), "   return");
}

TEST_F(Completion, AssignmentToAnEnumerationListsItsValues) {
  auto e = Open(kSource);
  Type(*e, "   k =");
  ASSERT_TRUE(e->memberListVisible);
  // The type of k decides the rows: the values of Color appear, sorted, while small and large of
  // Size don't.
  EXPECT_EQ(Rows(*e), (std::vector<std::string>{"blue", "green", "red"}));
  Type(*e, " gr");
  EXPECT_EQ(Current(*e), "green");
  // The semicolon accepts the selected row and is then typed behind it, as punctuation does after
  // a member name.
  Type(*e, ";");
  EXPECT_EQ(Line(*e), "   k = green;");
  EXPECT_FALSE(e->memberListVisible);
}

TEST_F(Completion, PasteNeverOpensTheListAndHidesAShownOne) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  // The pasted text ends in a dot, the character that opens the list when it is typed.
  QApplication::clipboard()->setText("x.");
  e->editBox->paste();
  QCoreApplication::processEvents();
  EXPECT_FALSE(e->memberListVisible);
  EXPECT_FALSE(e->tipVisible);
}

TEST_F(Completion, CaretLeavingTheWordHidesTheList) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  Key(*e, Qt::Key_Left);
  Key(*e, Qt::Key_Left);
  EXPECT_FALSE(e->memberListVisible);
}

TEST_F(Completion, TheListPlacesItselfAboveWhenItDoesNotFitBelow) {
  std::string source = kSource;
  auto e = Open(source.c_str());
  // At this height there is no room for the list under the caret's line.
  e->resize(700, 120);
  QCoreApplication::processEvents();
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_TRUE(e->memberListAbove);
  // Placed above, the list must still begin inside the area and not be cut off at the top.
  EXPECT_GE(e->memberListBox->y(), 0);
}

TEST_F(Completion, ParameterTipFollowsTheArguments) {
  auto e = Open(kSource);
  Type(*e, "   Sum(");
  ASSERT_TRUE(e->tipVisible);
  EXPECT_EQ(e->TipText(), "int Sum(int a, int b)");
  EXPECT_EQ(e->BoldTipText(), "int a");
  // The comma ends the first argument, so the bold part moves on to the second parameter.
  Type(*e, "1,");
  ASSERT_TRUE(e->tipVisible);
  EXPECT_EQ(e->BoldTipText(), "int b");
  Type(*e, " 2, 3");  // beyond the last parameter: nothing bold
  // Asks for the tip explicitly. The caret is in a third argument while Sum has two parameters, so
  // the tip is shown with no part in bold.
  Key(*e, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(e->tipVisible);
  EXPECT_EQ(e->BoldTipText(), "");
  Type(*e, ");");
  EXPECT_FALSE(e->tipVisible);  // the caret left the call
}

TEST_F(Completion, ParenthesisAfterSomethingThatIsNoCalleeOpensNoTip) {
  auto e = Open(kSource);
  Type(*e, "   number = (");
  EXPECT_FALSE(e->tipVisible);
  Key(*e, Qt::Key_Escape);
}

TEST_F(Completion, EscapeHidesTheTipThenReachesTheShell) {
  auto e = Open(kSource);
  Type(*e, "   Sum(");
  ASSERT_TRUE(e->tipVisible);
  // An open list would take the first Escape for itself, so it is closed beforehand; the next
  // Escape then surely belongs to the tip.
  if (e->memberListVisible) Key(*e, Qt::Key_Escape);
  Key(*e, Qt::Key_Escape);
  EXPECT_FALSE(e->tipVisible);
  // The Escape that hid the tip must be used up there. The next one finds nothing to hide and goes
  // on to the host.
  EXPECT_EQ(host.hiddenDockedViews, 0);
  Key(*e, Qt::Key_Escape);
  EXPECT_EQ(host.hiddenDockedViews, 1);
}

TEST_F(Completion, EnterShiftsBreakpointsByTheLineItStartsOn) {
  host.projectView = true;
  auto e = Open(kSource);
  // Noted before typing, because Return moves the caret to the next line.
  const int caretLine = e->editBox->lineNumber();
  Type(*e, "   number");
  Key(*e, Qt::Key_Return);
  ASSERT_EQ(host.shifts.size(), 1u);
  // With text in front of the caret its line stays in place, so the shift begins one line further,
  // at caretLine + 1. When just blanks precede the caret, as below, the line itself moves down and
  // the shift begins at caretLine.
  EXPECT_EQ(host.shifts[0], (std::array<int, 3>{caretLine + 1, 1, 0}));
  // Only blanks before the caret: the line itself (the new line is not empty).
  e->editBox->GoToPosition(caretLine, 0);
  Key(*e, Qt::Key_Return);
  ASSERT_EQ(host.shifts.size(), 2u);
  EXPECT_EQ(host.shifts[1][0], caretLine);
}

TEST_F(Completion, CtrlF7OutsideAnyProjectSaysSoAndDoesNotCompile) {
  // The project view is on, so the refusal comes from the file not belonging to a project.
  host.projectView = true;
  host.inProject = false;
  auto e = Open(kSource);
  Key(*e, Qt::Key_F7, Qt::ControlModifier);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("File not in project error"), std::string::npos);
  EXPECT_NE(host.messages[0].find("is not part of any project.\nIt can't be compiled."), std::string::npos);
}

TEST(CompletionText, CompletesTheStatementAtTheCaret) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The placeholder gives the parser a complete expression at the caret. Open parentheses are
  // closed and a semicolon follows: "f(g(" needs two, giving "f(g(__vx_caret));". After a finished
  // name or call, such as "done" or "f(a)", the text stays as it is.
  const Case cases[] = {
      {"{\n   c.|\n}", "{\n   c.__vx_caret;\n}"},
      {"{\n   f(a, |\n}", "{\n   f(a, __vx_caret);\n}"},
      {"{\n   f(g(|\n}", "{\n   f(g(__vx_caret));\n}"},
      {"{\n   x = |\n}", "{\n   x = __vx_caret;\n}"},
      {"{\n   x = |y;\n}", "{\n   x = __vx_caretx;\n}"},
      {"{\n   done|\n}", "{\n   done\n}"},
      {"{\n   f(a)|\n}", "{\n   f(a)\n}"},
  };
  for (const Case& c : cases) {
    const MarkedSource m = StripMarks(c.text);
    // The text holds one mark and nothing is removed before it, so its offset here is also the
    // caret's offset in the stripped text.
    const std::size_t caret = std::string(c.text).find('|');
    std::string expected = c.expected;
    if (std::string(c.text).find("|y;") != std::string::npos) expected = "{\n   x = __vx_carety;\n}";
    EXPECT_EQ(CompletionText(m.text, caret), expected) << c.text;
  }
}

}  // namespace
}  // namespace vide::test
