/*
 * Checks which scope a frame's line selects and what a watch shows when its text is evaluated
 * there. The fixture parses a small source, hands its tree, module and global context over as the
 * editor's parse, and lets a fake target answer the queries. The library's scope is shared state:
 * resolving a watch has to put it back, while tests that call the scope search directly reset the
 * contexts themselves before each search. Further tests cover strings behind char pointers, single
 * characters, frames within instances and the search for an identifier in one expression.
 */
#include <gtest/gtest.h>

#include "debugger/engine/eval/scopefinder.h"
#include "debugger/engine/eval/watch.h"
#include "project/debugrecords.h"
#include "fake_target.h"

namespace {

using namespace vide::eval;

const char* kSource =
    "class Counter\n"                 // 1
    "{\n"                             // 2
    "   int total;\n"                 // 3
    "   void Add(int amount)\n"       // 4
    "   {\n"                          // 5
    "      int before = total;\n"     // 6
    "      total += amount;\n"        // 7
    "   }\n"                          // 8
    "};\n"                            // 9
    "int Sum(int n)\n"                // 10
    "{\n"                             // 11
    "   int acc = 0;\n"               // 12
    "   int i;\n"                     // 13
    "   for(i = 0; i < n; i++)\n"     // 14
    "   {\n"                          // 15
    "      int sq = i * i;\n"         // 16
    "      acc += sq;\n"              // 17
    "   }\n"                          // 18
    "   return acc;\n"                // 19
    "}\n"                             // 20
    "struct Point { int x; int y; };\n"
    "enum Color { red, green, blue = 5 };\n"
    "Point pt; char * name; char letter; byte raw; Color color; int values[3]; int x; unichar smile, beyond;\n";

class Scopes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree is kept when parsing fails, so its first message can be shown.
    ASSERT_TRUE(scope_.Declare(kSource)) << (scope_.ast->errors.empty() ? "" : scope_.ast->errors[0].message);
    // Plain pointers into scope_, which lives as long as the fixture.
    editor_ = {scope_.ast.get(), &scope_.module, &scope_.global, nullptr};
  }
  // The scope left at `line`: the this-class's name and whether `name` resolves there.
  std::pair<std::string, bool> At(int line, const char* name) {
    vx::LibraryState& st = vx::State();
    // Without this reset a block found by an earlier call could still resolve the name. thisClass
    // is not reset here, because the search is expected to set it.
    st.currentContext = st.topContext = st.globalContext = &scope_.global;
    DebugFindCtxTree(scope_.ast.get(), line, 0);
    std::string cls = st.thisClass ? st.thisClass->fullName : "";
    bool found = st.currentContext && st.currentContext->FindSymbol(name);
    // Locals and parameters come from the context; a field such as total is found through the
    // class.
    if (!found && st.thisClass) found = st.thisClass->FindAnyMember(name);
    return {cls, found};
  }
  WatchResolution Resolve(const std::optional<std::string>& text, int line = 16, bool stopped = true) {
    t_.stopped = stopped;
    WatchEnvironment env{&editor_, line};
    return ResolveWatchText(text, &t_, env);
  }
  evaltest::Scope scope_;
  EditorParse editor_;
  evaltest::FakeTarget t_;
};

TEST_F(Scopes, FrameLineSetsBlockAndMethodClass) {
  EXPECT_EQ(At(7, "before"), (std::pair<std::string, bool>{"Counter", true}));
  EXPECT_EQ(At(7, "amount"), (std::pair<std::string, bool>{"Counter", true}));
  EXPECT_EQ(At(7, "total"), (std::pair<std::string, bool>{"Counter", true}));
  EXPECT_EQ(At(16, "sq"), (std::pair<std::string, bool>{"", true}));  // inside the for body
  EXPECT_EQ(At(19, "sq"), (std::pair<std::string, bool>{"", false}));
  EXPECT_EQ(At(19, "acc"), (std::pair<std::string, bool>{"", true}));
  // The class's header line: no item holds it, the global scope stays.
  EXPECT_EQ(At(1, "total"), (std::pair<std::string, bool>{"", false}));
  EXPECT_EQ(vx::State().currentContext, &scope_.global);
  // A line past the end of the source selects nothing.
  EXPECT_EQ(At(500, "acc"), (std::pair<std::string, bool>{"", false}));
  // Without a tree there is nothing to search, and no class may be left set.
  DebugFindCtxTree(nullptr, 7, 0);
  EXPECT_EQ(vx::State().thisClass, nullptr);
}

TEST_F(Scopes, WatchValuesAndMessages) {
  // pt and values have no value of their own in the table. The struct is shown through a query
  // built from its address, "*(struct Point *)0x1020", so that text must match exactly.
  t_.values = {{"&sq", "(int *) 0x1000 <sq>"}, {"sq", "9"},      {"&letter", "0x1004"}, {"letter", "10 '\\n'"},
               {"&raw", "0x1005"},             {"raw", "233 '\\351'"}, {"&pt", "(Point *) 0x1020 <pt>"},
               {"*(struct Point *)0x1020", "{x = 3, y = -4}"}, {"&color", "0x1008"}, {"color", "5"},
               {"&x", "0x100c"}, {"x", "7"}, {"&values", "0x1010"}, {"&smile", "0x1040"}, {"&beyond", "0x1044"}};
  t_.Put<std::uint32_t>(0x1040, 0x263A);
  // One above 0x10FFFF, the last code point of Unicode.
  t_.Put<std::uint32_t>(0x1044, 0x110000);
  // An empty type means that it isn't checked. Error messages have plain false, but a value that
  // was read and has no valid meaning, such as enum value 4, still has plain true.
  struct Case {
    std::optional<std::string> text;
    const char* type;
    const char* value;
    bool plain;
  } cases[] = {
      {std::nullopt, "", "", false},
      {"sq", "int", "9", true},
      {"sq * 2 + 1", "int", "19", true},
      {"sq +", "", "Invalid expression: \"sq +\"", false},
      {"nothere", "", "Symbol \"nothere\" not found", false},
      {"sq / 0", "int", "Integer division by 0", false},
      {"sq % 0", "int", "Integer division by 0", false},
      // A floating division by zero has a value.
      {"1.0 / 0", "double", "inf", true},
      {"(double)1 / 0", "double", "inf", true},
      {"-1.0f / 0", "float", "-inf", true},
      // Code points: read from memory (four bytes, not a reference) or cast.
      {"smile", "unichar", "'\xE2\x98\xBA' (U+263A)", true},
      {"beyond", "unichar", "Invalid Unicode Codepoint (0x00110000)", true},
      {"(unichar)65", "unichar", "'A' (U+0041)", true},
      {"(unichar)0x110000", "unichar", "Invalid Unicode Codepoint (0x00110000)", true},
      {"letter", "char", "'\\n' (10)", true},
      {"raw", "unsigned char", "'\xC3\xA9' (233)", true},
      {"pt", "Point", "{x = 3, y = -4}", true},
      {"pt.z", "", "Member \"z\" not found in class \"Point\"", false},
      {"color", "Color", "blue", true},
      {"(Color)4", "Color", "Invalid Enum Value (4)", true},
      {"frobnicate(2)", "", "Missing function evaluation for call to \"frobnicate\"", false},
      {"sqrt(x - 3)", "", "2.0", true},
      {"values", "int[3]", "0x1010", true},
      {"\"text\"", "const char *", "text", false},
      {"values[100]", "int", "Memory can't be read at 0x11a0", false},
      {"\"abc\"[5]", "const char", "Dereferencing error evaluating \"\"abc\"[5]\"", false},
      {"::x", "int", "7", true},
  };
  // sq is 9, so sq * 2 + 1 gives 19, and x is 7, so sqrt(x - 3) gives 2.0. Color has the values 0,
  // 1 and 5, hence blue for 5 and no name for 4. The byte 233 is 0xE9 and appears as the two UTF-8
  // bytes C3 A9. values[100] would be at 0x1010 + 400 = 0x11a0, past the end of the fake memory at
  // 0x1100.
  for (const Case& c : cases) {
    WatchResolution r = Resolve(c.text);
    EXPECT_EQ(r.value, c.value) << c.text.value_or("(null)");
    EXPECT_EQ(r.plain, c.plain) << c.text.value_or("(null)");
    if (*c.type) {
      EXPECT_EQ(r.type, c.type) << c.text.value_or("(null)");
    }
  }
  // The library's scope is back as it was.
  EXPECT_EQ(vx::State().thisClass, nullptr);
  EXPECT_EQ(vx::State().currentContext, &scope_.global);
  // The mark for evaluation in the debugger must be taken back too, after failed watches as well.
  EXPECT_FALSE(vx::State().inDebugger);
}

TEST_F(Scopes, WatchWithoutStoppedProgramOrEditor) {
  // Constants need no program, so this has a value although nothing is stopped.
  WatchResolution r = Resolve(std::string("1 + 2"), 16, false);
  EXPECT_EQ(r.value, "3");
  EXPECT_TRUE(r.plain);
  r = Resolve(std::string("sq"), 16, false);
  EXPECT_EQ(r.value, "Debugger required for symbol evaluation in \"sq\"");
  // The fake logs memory reads even when it isn't stopped, so an empty log shows that none was
  // tried.
  EXPECT_TRUE(t_.log.empty());
  t_.stopped = true;
  // The program is stopped again, so the missing editor parse is the only thing left to report.
  WatchEnvironment noEditor{nullptr, 16};
  r = ResolveWatchText(std::string("sq"), &t_, noEditor);
  EXPECT_EQ(r.value, "No source file found for selected frame");
  EXPECT_FALSE(r.plain);
}

TEST_F(Scopes, CharPointerStrings) {
  // The block now reaches from 0x1000 to 0x3000, which leaves room for a string longer than the
  // limit.
  t_.memory.resize(8192);
  t_.values = {{"&name", "0x1000"}};
  // Sets the pointer's value as GDB would print it and resolves the watch. The text behind the
  // address is only "...", so a real string in the result must have come from memory.
  auto show = [&](std::uint64_t pointer) {
    t_.values["name"] = "0x" + [&] {
      char b[32];
      std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(pointer));
      return std::string(b);
    }() + " \"...\"";
    return Resolve(std::string("name"));
  };
  // A null pointer gets its own message and not the one for a failed read.
  EXPECT_EQ(show(0).value, "0x00000000 Null string");
  // The address has at least eight digits and grows to sixteen when it doesn't fit in 32 bits.
  EXPECT_EQ(show(0x7fff00000000).value, "0x00007fff00000000 Couldn't read memory");
  // The block starts out zeroed, so the first byte at 0x1100 already ends the string.
  EXPECT_EQ(show(0x1100).value, "0x00001100 Empty string");
  t_.PutBytes(0x1100, std::string("hello\0", 6));
  WatchResolution r = show(0x1100);
  EXPECT_EQ(r.value, "0x00001100 (hello)");
  EXPECT_FALSE(r.plain);
  // E9 followed by a zero byte is not valid UTF-8, so the bytes are taken as ISO8859-1 and the
  // result says so.
  t_.PutBytes(0x1200, std::string("caf\xE9\0", 5));
  EXPECT_EQ(show(0x1200).value, "0x00001200 (caf\xC3\xA9) (ISO8859-1)");
  // Near the end of readable memory the reads halve until they fit.
  t_.PutBytes(0x1000 + 8192 - 3, std::string("ab\0", 3));
  EXPECT_EQ(show(0x1000 + 8192 - 3).value, "0x00002ffd (ab)");
  // Longer than 4096 bytes: cut.
  std::string longText(5000, 'z');
  // The text ends at 0x2788, well within the block, so it is the limit that cuts it and not the
  // end of memory.
  t_.PutBytes(0x1400, longText);
  std::string v = show(0x1400).value;
  EXPECT_EQ(v, "0x00001400 (" + std::string(4096, 'z') + ")");
}

TEST_F(Scopes, WatchRecordTakesTheValue) {
  // With sq as 4 the watch has to store 5.
  t_.values = {{"&sq", "0x1000"}, {"sq", "4"}};
  vide::Watch watch("sq + 1");
  std::string type;
  // The value goes into the record itself, while the type is returned through the last argument.
  EXPECT_TRUE(ResolveWatch(watch, &t_, WatchEnvironment{&editor_, 16}, nullptr, &type));
  EXPECT_EQ(watch.value, "5");
  EXPECT_EQ(type, "int");
  // A watch without an expression resolves to nothing: the call returns false and the value stays
  // empty.
  vide::Watch empty;
  EXPECT_FALSE(ResolveWatch(empty, &t_, WatchEnvironment{&editor_, 16}));
  EXPECT_EQ(empty.value, "");
}

// The first three calls give the code in decimal, as for a char, the others as a code point with
// at least four hexadecimal digits. Control characters appear as escapes, so 9 is shown as \t.
TEST(Characters, Display) {
  EXPECT_EQ(RenderCharacter(0, true, true), "'\\0' (0)");
  EXPECT_EQ(RenderCharacter(9, true, true), "'\\t' (9)");
  EXPECT_EQ(RenderCharacter(65, true, true), "'A' (65)");
  EXPECT_EQ(RenderCharacter(0xE9, false, false), "'\xC3\xA9' (U+00E9)");
  // Above 0xFFFF the number takes five digits and the character four bytes of UTF-8.
  EXPECT_EQ(RenderCharacter(0x1F600, false, false), "'\xF0\x9F\x98\x80' (U+1F600)");
  // There is no character to show, so the message gives the number with eight digits.
  EXPECT_EQ(RenderCharacter(0x110000, false, false), "Invalid Unicode Codepoint (0x00110000)");
}

}  // namespace

namespace {

// Frames inside instances: methods of instances declared, written in
// initializers, passed to calls and assigned; member initializers and
// property bodies of a class.
const char* kInstances =
    "class Button { int id; virtual void Clicked(); };\n"      // 1
    "void Run(int n, Button b);\n"                             // 2
    "class Panel\n"                                            // 3
    "{\n"                                                      // 4
    "   int width;\n"                                          // 5
    "   width =\n"                                             // 6
    "      3 * 2;\n"                                           // 7
    "   property int area\n"                                   // 8
    "   {\n"                                                   // 9
    "      get { int tmp = width; return tmp; }\n"             // 10
    "   }\n"                                                   // 11
    "   Button ok\n"                                           // 12
    "   {\n"                                                   // 13
    "      id = 1;\n"                                          // 14
    "      void Clicked()\n"                                   // 15
    "      {\n"                                                // 16
    "         int inPanel = 0;\n"                              // 17
    "      }\n"                                                // 18
    "   };\n"                                                  // 19
    "};\n"                                                     // 20
    "void Setup(int count)\n"                                  // 21
    "{\n"                                                      // 22
    "   Button declared\n"                                     // 23
    "   {\n"                                                   // 24
    "      void Clicked()\n"                                   // 25
    "      {\n"                                                // 26
    "         int a = 1;\n"                                    // 27
    "      }\n"                                                // 28
    "   };\n"                                                  // 29
    "   Button initialized = Button\n"                         // 30
    "   {\n"                                                   // 31
    "      id = 3;\n"                                          // 32
    "      void Clicked() { int b = 2; }\n"                    // 33
    "   };\n"                                                  // 34
    "   Run(count,\n"                                          // 35
    "      Button { void Clicked() { int c = 3; } });\n"       // 36
    "   initialized = Button\n"                                // 37
    "   {\n"                                                   // 38
    "      void Clicked()\n"                                   // 39
    "      {\n"                                                // 40
    "         int d = 4;\n"                                    // 41
    "      }\n"                                                // 42
    "   };\n"                                                  // 43
    "}\n";  // 44

TEST(ScopeFinder, FramesInsideInstancesAndClassItems) {
  evaltest::Scope scope;
  // The message is built only on failure, and Declare fails only when there is at least one error
  // to show.
  ASSERT_TRUE(scope.Declare(kInstances)) << scope.ast->errors[0].message << " at " << scope.ast->errors[0].loc.start.line;
  struct Case {
    int line;
    const char* thisClass;
    const char* name;  // resolves at the frame's line
  } cases[] = {
      {7, "Panel", "width"},      // a member initializer of the class
      {10, "Panel", "tmp"},       // a property's accessor
      {10, "Panel", "width"},
      {17, "Button", "inPanel"},  // a method of an instance the class declares
      {27, "Button", "a"},        // of an instance the function declares
      {27, "Button", "count"},
      {33, "Button", "b"},        // of an instance in an initializer
      {36, "Button", "c"},        // in a call's argument
      {36, "Button", "id"},
      {41, "Button", "d"},        // in an assignment's right operand
      {31, "", "count"},          // inside an instance, outside its methods
      {22, "", "count"},          // the function's block
  };
  vx::LibraryState& st = vx::State();
  for (const Case& c : cases) {
    // Each search starts from the global scope; a context left by the case before could otherwise
    // make a name resolve by accident.
    st.currentContext = st.topContext = st.globalContext = &scope.global;
    DebugFindCtxTree(scope.ast.get(), c.line, 0);
    EXPECT_EQ(st.thisClass ? st.thisClass->fullName : "", c.thisClass) << "line " << c.line;
    bool found = st.currentContext && st.currentContext->FindSymbol(c.name);
    if (!found && st.thisClass) found = st.thisClass->FindAnyMember(c.name);
    EXPECT_TRUE(found) << c.name << " at line " << c.line;
  }
  // Outside every function the global scope stays; the search leaves no class behind.
  st.currentContext = st.topContext = st.globalContext = &scope.global;
  DebugFindCtxTree(scope.ast.get(), 2, 0);
  EXPECT_EQ(st.thisClass, nullptr);
  EXPECT_EQ(st.currentContext, &scope.global);
}

// The search returns the first identifier it meets: the function's name before its arguments in
// f(a), and the object before the member in a.b.
TEST(ScopeFinder, ExpressionWalkFindsTheIdentifierOnTheLine) {
  evaltest::Scope scope;
  // The names are declared first, so the texts below refer to known symbols.
  ASSERT_TRUE(scope.Declare("int a, b; int f(int x);\n"));
  struct Case {
    const char* text;
    const char* found;  // "" for none
  } cases[] = {
      {"a", "a"}, {"a + b", "a"}, {"f(a)", "f"}, {"(a, b)", "a"}, {"a.b", "a"}, {"1 + 2", ""}, {"\"s\"", ""},
  };
  for (const Case& c : cases) {
    auto e = vx::ParseExpressionString(c.text);
    ASSERT_TRUE(e) << c.text;
    const vx::Identifier* id = DebugFindCtxExpression(e.get(), 1, 0);
    // An expression made of constants has no identifier and gives null, which is tested before the
    // name is read.
    EXPECT_EQ(id ? id->string : "", c.found) << c.text;
  }
}

}  // namespace
