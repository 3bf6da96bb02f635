// The editor's window-free rules: file kinds, margin numbers, the caret
// after a reload, mark planning and the parsed object under the caret.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "editor/editorrules.h"
#include "editor/module.h"
#include "runtime/com/objectmodel.h"

namespace vide {
namespace {

// Feeds the editor's decision functions plain paths, strings, numbers and small structs, and
// compares what they return. Several tests walk a local table and print the input of a failing
// row. Rules that need document text read it through callbacks, so a vector can take the place of
// an edit box. Loc and FormClasses build the positions and the object tree that the location and
// selection tests query. The last test is different in kind: it registers enumerations and looks
// them up by name.
TEST(EditorFileRules, MakefileWordGivesRealTabs) {
  // The word must stand alone in the path, in whatever case. A slash, dot or hyphen ends it, while
  // a letter or underscore joins on, so app-Debug.Makefile counts but Makefile_old and GNUmakefile
  // do not.
  struct Case {
    const char* path;
    bool tabs;
  } cases[] = {
      {"/p/Makefile", true},          {"/p/makefile", true},        {"/p/app-Debug.Makefile", true},
      {"/p/MAKEFILE.am", true},       {"/p/makefile/notes.txt", true},  // folder names count
      {"/p/GNUmakefile", false},      {"/p/mymakefile", false},     {"/p/Makefiles/a.c", false},
      {"/p/Makefile_old", false},     {"/p/main.c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasMakefileWord(c.path), c.tabs) << c.path;
}

TEST(EditorFileRules, ColouringAndParsingByExtension) {
  // Colouring and parsing are separate answers: a .vxh file uses the vx lexer but is not parsed.
  // Only a real extension of the last path part counts, so neither a file called vx nor a folder
  // called p.vx qualifies.
  struct Case {
    const char* path;
    bool coloured;
    bool parsed;
    LexerKind lexer;
  } cases[] = {
      {"/p/form.vx", true, true, LexerKind::vx},     {"/p/FORM.VX", true, true, LexerKind::vx},
      {"/p/decl.vxh", true, false, LexerKind::vx},   {"/p/main.c", true, false, LexerKind::cpp},
      {"/p/main.HPP", true, false, LexerKind::cpp},  {"/p/grammar.y", true, false, LexerKind::cpp},
      {"/p/App.cs", true, false, LexerKind::csharp}, {"/p/App.java", true, false, LexerKind::java},
      {"/p/notes.txt", false, false, LexerKind::none}, {"/p/rules.mk", false, false, LexerKind::none},
      {"/p/vx", false, false, LexerKind::none},      {"/p.vx/readme", false, false, LexerKind::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSyntaxHighlightedFile(c.path), c.coloured) << c.path;
    EXPECT_EQ(IsParsedFile(c.path), c.parsed) << c.path;
    EXPECT_EQ(LexerKindForFile(c.path), c.lexer) << c.path;
  }
}

TEST(EditorIndentRules, KeywordLinesThatOpenAStatementBody) {
  // A line opens a body when it starts with one of the keywords and its code does not finish the
  // statement. Comments are ignored when looking for the end, so "if (x) // then ;" still opens. A
  // leading brace, as in "} else", hides the keyword.
  struct Case {
    const char* line;
    bool opens;
  } cases[] = {
      {"   if (x)", true},           {"if (x) return 1;", false},     {"   else", true},
      {"else if (a && b)", true},    {"for (i = 0; i < n; i++)", true}, {"while (more());", false},
      {"do", true},                  {"case 'a':", true},              {"default:", true},
      {"public:", true},             {"struct S", true},               {"struct S;", false},
      {"if (x) { y(); }", false},    {"} else", false},                {"if (x) // then ;", true},
      {"if (x) /* ; */", true},      {"if (x) y(\";\");", false},      {"double d;", false},
      {"iffy();", false},            {"elsewhere", false},             {"", false},
      {"#if defined(X)", false},     {"return x;", false},             {"   // if (x)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OpensStatementBody(c.line), c.opens) << c.line;
  // Strings and comments turn into as many spaces as they had characters, so columns stay valid.
  // The // inside the quotes starts no comment, which is why the semicolon survives.
  EXPECT_EQ(CodeOfLine("a = \"//\"; // c"), "a =     ;     ");
  // A comment left open is blanked to the end of the line.
  EXPECT_EQ(CodeOfLine("x /* open"), "x        ");
  // The escaped quote does not end the literal; if it did, the semicolon would be taken for part
  // of a new one.
  EXPECT_EQ(CodeOfLine("c = '\\''; d"), "c =     ; d");
}

TEST(EditorIndentRules, TheLineAfterAStatementAndAfterABody) {
  auto lines = [](std::vector<std::string> text) {
    // Both callbacks share ownership of the text, because they are called after this lambda and
    // its parameter are gone.
    auto shared = std::make_shared<std::vector<std::string>>(std::move(text));
    return CodeLines{[shared](int l) { return (*shared)[static_cast<std::size_t>(l)]; },
                     [shared](int l) {
                       const std::string& t = (*shared)[static_cast<std::size_t>(l)];
                       // On a blank line find_first_not_of returns npos, and min brings that down
                       // to the line's length, so three spaces count as an indent of 3.
                       return static_cast<int>(std::min(t.find_first_not_of(' '), t.size()));
                     }};
  };
  struct Case {
    std::vector<std::string> text;
    // No value means the rule has nothing to say and the ordinary indentation applies. With a step
    // of 3, a line after "   if (x)" goes to 6, and after that body's statement it returns to 3.
    // Nested headers unwind together: after x() under if (a) and if (b) the answer is 0.
    std::optional<int> indent;  // of the line after the last one
  } cases[] = {
      {{"{", "   if (x) return 1;"}, std::nullopt},  // the braces decide: the statement's own
      {{"{", "   if (x)"}, 6},
      {{"{", "   if (x)", "      return 1;"}, 3},
      {{"if (a)", "   if (b)", "      x();"}, 0},
      {{"if (a)", "   if (b) x();"}, 0},
      {{"for (;;)", "x();"}, std::nullopt},  // a body not indented stays where it is
      {{"{", "   x();"}, std::nullopt},
      {{"{", "   "}, std::nullopt},
      {{"   else"}, 6},
  };
  for (const Case& c : cases) {
    const int last = static_cast<int>(c.text.size()) - 1;
    EXPECT_EQ(IndentAfterLine(lines(c.text), last, 3), c.indent) << c.text.back();
  }
  // The brace typed at column 6 belongs under its if at 3. The next two calls have nothing to
  // move: one brace is already there, and the other follows a line that opens no body.
  EXPECT_EQ(IndentOfOpeningBrace(lines({"   if (x)", "      {"}), 1, 3), 3);
  EXPECT_EQ(IndentOfOpeningBrace(lines({"   if (x)", "   {"}), 1, 3), std::nullopt);
  EXPECT_EQ(IndentOfOpeningBrace(lines({"   x();", "      {"}), 1, 3), std::nullopt);
}

TEST(EditorMarginRules, DigitsAndWidth) {
  EXPECT_EQ(LineNumberDigits(1), 4);
  EXPECT_EQ(LineNumberDigits(9999), 4);
  EXPECT_EQ(LineNumberDigits(10000), 5);
  EXPECT_EQ(LineNumberDigits(123456), 6);
  // The number column is the digits plus two, in character widths, and the icon strip adds 20
  // pixels: 4 digits at 8 pixels give 48 + 20.
  EXPECT_EQ(MarginWidth(true, 4, 8, true), 8 * 6 + 20);
  EXPECT_EQ(MarginWidth(true, 5, 8, false), 8 * 7);
  EXPECT_EQ(MarginWidth(false, 0, 8, true), 20);
  EXPECT_EQ(MarginWidth(false, 0, 8, false), 0);
  // The text is one character longer than the digit count and aligned right, so 12 with 4 digits
  // takes 5 characters.
  EXPECT_EQ(LineNumberText(12, 4), "   12");
  EXPECT_EQ(LineNumberText(10000, 5), " 10000");
}

TEST(EditorMarginRules, RowVisibility) {
  // Rows of 10 pixels, scrolled by 20, in a box 50 high: rows 3 to 7 show.
  EXPECT_FALSE(MarginRowVisible(0, 10, 0, 50));
  // Rows count from 1, so a row's top is (row - 1) * height - scroll. Row 2 runs from -10 to 0 and
  // row 8 starts at 50; touching an edge from outside does not count as visible.
  EXPECT_FALSE(MarginRowVisible(2, 10, 20, 50));  // ends right above the top
  EXPECT_TRUE(MarginRowVisible(3, 10, 20, 50));
  EXPECT_TRUE(MarginRowVisible(7, 10, 20, 50));   // ends on the last pixel
  EXPECT_FALSE(MarginRowVisible(8, 10, 20, 50));  // starts at the bottom
  // The icon is centred in the row and moved down by one: row 3 starts at 0, (10 - 6) / 2 adds 2,
  // and 1 more gives 3.
  EXPECT_EQ(MarginIconY(3, 10, 20, 6), 0 + 2 + 1);
  EXPECT_EQ(MarginIconY(1, 10, 0, 16), -3 + 1);  // a taller bitmap centres upwards (truncating)
}

TEST(EditorReload, CaretAfterReload) {
  const std::vector<int> lengths = {5, 0, 3};
  // A column up to and including the line's length is kept. Beyond that it becomes length - 1, but
  // not below 0.
  auto len = [&](int l) { return lengths[static_cast<std::size_t>(l)]; };
  struct Case {
    int line, column;
    std::pair<int, int> expected;
  } cases[] = {
      {0, 2, {0, 2}},  // unchanged place
      {0, 5, {0, 5}},  // end of a line that is as long stays at its end
      {2, 7, {2, 2}},  // a shorter line: onto its last character
      {1, 4, {1, 0}},  // an empty line
      {9, 1, {2, 1}},  // the file became shorter: the new last line
  };
  for (const Case& c : cases) EXPECT_EQ(CaretAfterReload(c.line, c.column, 3, len), c.expected) << c.line << "," << c.column;
}

TEST(EditorMarks, PlanOrderAndBitmaps) {
  FileCodeMarks m;
  m.marks = {{4, true}, {9, false}, {12, true}, {0, true}, {20, false}};
  m.cursorLine = 12;
  m.topFrameLine = 20;
  std::vector<PlannedMark> expected = {
      {4, CodeMark::breakpoint},       {9, CodeMark::breakpointDisabled},
      {12, CodeMark::breakpointHalf},  {20, CodeMark::breakpointHalfDisabled},
      {12, CodeMark::cursor},          {20, CodeMark::topFrameHalf},
  };
  EXPECT_EQ(PlanCodeMarks(m), expected);

  m.error = true;
  m.marks = {{3, true}};
  m.cursorLine = 5;
  m.topFrameLine = 7;
  expected = {{3, CodeMark::breakpoint}, {5, CodeMark::cursorError}, {7, CodeMark::topFrameError}};
  EXPECT_EQ(PlanCodeMarks(m), expected);

  m.marks = {{7, true}};
  // A cursor line of 0 plans no cursor mark.
  m.cursorLine = 0;
  expected = {{7, CodeMark::breakpointHalf}, {7, CodeMark::topFrameHalfError}};
  EXPECT_EQ(PlanCodeMarks(m), expected);
}

TEST(EditorMarks, AtMost128MarksAreDrawn) {
  FileCodeMarks m;
  for (int i = 1; i <= 200; ++i) m.marks.push_back({i, true});
  const auto planned = PlanCodeMarks(m);
  ASSERT_EQ(planned.size(), 128u);
  EXPECT_EQ(planned.back().line, 128);
}

// The byte offset stays 0, so these ranges suit only rules that compare lines and characters.
Location Loc(int l1, int c1, int l2, int c2) {
  Location l;
  l.start = {l1, c1, 0, false};
  l.end = {l2, c2, 0, false};
  return l;
}

TEST(EditorLocation, InsideIsInclusive) {
  const Location l = Loc(3, 5, 6, 2);
  EXPECT_FALSE(l.Inside(3, 4));
  EXPECT_TRUE(l.Inside(3, 5));
  EXPECT_TRUE(l.Inside(4, 1));
  EXPECT_TRUE(l.Inside(6, 2));
  EXPECT_FALSE(l.Inside(6, 3));
  EXPECT_FALSE(Location{}.Inside(1, 1));
}

TEST(EditorLocation, AdjustAfterEdits) {
  // "ab\ncd|ef" with the position at line 2, char 3 (byte 5).
  CodePosition p{2, 3, 5, false};
  CodePosition q = p;
  // The numbers after the position are the bytes added, the line breaks added and the character
  // where the new text ends. The caret is on the same line, so its char grows by 3 - 1 and its
  // byte by 2.
  q.AdjustAdd({2, 1, 3, false}, 2, 0, 3);  // "xy" typed at the start of line 2
  EXPECT_EQ(q, (CodePosition{2, 5, 7, false}));
  q = p;
  q.AdjustAdd({1, 3, 2, false}, 1, 1, 1);  // a line break at the end of line 1
  // The break was added on an earlier line, so the line and byte move but the char stays 3.
  EXPECT_EQ(q, (CodePosition{3, 3, 6, false}));
  q = p;
  q.AdjustAdd({2, 4, 6, false}, 4, 0, 8);  // typed after it: unchanged
  EXPECT_EQ(q, p);
  q = p;
  q.AdjustDelete({1, 2, 1, false}, {2, 2, 4, false});  // "b\nc" deleted
  EXPECT_EQ(q, (CodePosition{1, 3, 2, false}));
  q = p;
  q.AdjustDelete({2, 2, 4, false}, {2, 5, 7, false});  // deleted around it: collapses onto the start
  EXPECT_EQ(q, (CodePosition{2, 2, 4, false}));
}

std::vector<std::unique_ptr<ObjectInfo>> FormClasses() {
  std::vector<std::unique_ptr<ObjectInfo>> classes;
  auto form = std::make_unique<ObjectInfo>();
  form->name = "Form1";
  // The raw pointer stays good when the unique_ptr is moved into the vector, since only ownership
  // moves and the object keeps its address.
  form->classObject = form.get();
  form->range = Loc(3, 1, 20, 1);
  auto button = std::make_unique<ObjectInfo>();
  button->name = "button1";
  button->range = Loc(5, 4, 8, 5);
  button->classObject = form.get();
  form->instances.push_back(std::move(button));
  classes.push_back(std::move(form));
  auto noLocation = std::make_unique<ObjectInfo>();
  noLocation->name = "Hidden";
  // The class without a range goes to the front, so Form1 is at index 1, and lookups must get past
  // an entry that contains no position.
  classes.insert(classes.begin(), std::move(noLocation));
  return classes;
}

TEST(EditorSelection, ObjectAtCaret) {
  const auto classes = FormClasses();
  EXPECT_EQ(ObjectAtCaret(classes, 6, 1)->name, "button1");
  EXPECT_EQ(ObjectAtCaret(classes, 10, 1)->name, "Form1");
  EXPECT_EQ(ObjectAtCaret(classes, 1, 1), nullptr);
}

TEST(EditorSelection, CaretStaysInsideTheSelectedCode) {
  const auto classes = FormClasses();
  const ObjectInfo& form = *classes[1];
  const ObjectInfo& button = *form.instances[0];
  Location where;
  EXPECT_TRUE(CaretStaysForSelection(button, 6, 2, &where));
  EXPECT_FALSE(CaretStaysForSelection(button, 12, 1, &where));
  // The refused call has filled in the button's own range, which is where the caret should go.
  EXPECT_EQ(where.start.line, 5);
  EXPECT_TRUE(CaretStaysForSelection(form, 12, 1, &where));   // class body outside every instance
  EXPECT_FALSE(CaretStaysForSelection(form, 6, 2, &where));   // inside an instance: goes to the class
  EXPECT_FALSE(CaretStaysForSelection(form, 25, 1, &where));
  EXPECT_TRUE(CaretStaysForSelection(*classes[0], 1, 1, &where));  // no location: stays
}

TEST(EditorModule, RegistersItsTypesByName) {
  RegisterCodeEditorModule();
  RegisterCodeEditorModule();  // once is enough; twice changes nothing
  const auto* action = vardo::com::FindEnum("MethodAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->values.size(), 5u);
  EXPECT_EQ(action->ValueOf("actionReattachMethod"), 5);
  const auto* bits = vardo::com::FindEnum("RTCMenuBits");
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits->ValueOf("atSameLevel"), 2);
  EXPECT_EQ(RTCMenuBits::FromId(5).id(), 5);
  EXPECT_TRUE(RTCMenuBits::FromId(5).oldImplementation);
  // The id is a sum of bits: 5 is 4 + 1, so the bit worth 2 is clear.
  EXPECT_FALSE(RTCMenuBits::FromId(5).atSameLevel);
}

}  // namespace
}  // namespace vide
