/*
 * Feeds fixture files and short sources to the parser and compares the tree, the error list and
 * the source positions with expected text. Whole sources go through ParseSource, which hands back
 * a tree even when it has recorded errors; single expressions go through ParseExpressionText,
 * which returns nothing on failure and fills a ParseError. Trees are compared as the text of
 * vxtest::Outline and expressions as the text of PrintExpression. Positions print as
 * line:column-line:column, counted from 1, with the end one past the last character: "class A;"
 * has eight characters and spans 1:1-1:9.
 */
#include "vx/core/parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/vx/vx_outline.h"

namespace {

// A fixture that can't be opened reads as an empty string instead of stopping the test, so a wrong
// name or directory shows up as a failed comparison against an empty outline.
std::string ReadFixture(const std::string& name) {
  std::ifstream f(std::string(VARDO_TEST_FIXTURES) + "/vx/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One line per error in the order the tree stores them, so a comparison checks the number, order,
// place and wording of the errors together.
std::string Errors(const vx::AST& ast) {
  std::string s;
  for (const auto& e : ast.errors) s += vxtest::Loc(e.loc) + " " + e.message + "\n";
  return s;
}

struct FixtureCase {
  const char* file;
  const char* outline;
  // Lines in the format of Errors(); an empty string demands a parse without errors.
  const char* errors;
};

// In an outline, "=" after a data line marks a declarator with an initializer, and "no body" a
// method that is only declared. In broken.vx the error at 8:28 lies inside the body of F
// (8:13-8:38), so F itself stays. In unclosed.vx the class and the open body of F both end at
// 7:16, yet one error is expected, placed on the word "class" at 9:1-9:6.
TEST(VxParser, FixtureOutlines) {
  const FixtureCase cases[] = {
      {"form.vx",
       "import vardo\n"
       "import extras\n"
       "#define BORDER_GAP 8\n"
       "define appTitle = \"Sample\"\n"
       "class Form1 : Window @9:1-48:2\n"
       "  defaults caption\n"
       "  defaults borderStyle hasClose\n"
       "  defaults clientSize\n"
       "  instance Button okButton inits=4 methods=1\n"
       "  instance Label status inits=2 methods=0\n"
       "  data shown\n"
       "  data ratio=\n"
       "  data mark=\n"
       "  public:\n"
       "  property count set get isset\n"
       "  virtual method OnShow no body\n"
       "  method OnCreate body@43:4-47:5\n"
       "instance Form1 form1 inits=0 methods=0\n",
       ""},
      {"shapes.vx",
       "namespace geometry\n"
       "enum Color\n"
       "class Point @5:1-8:2\n"
       "  data x y\n"
       "class Rect : Point @10:1-16:2\n"
       "  data w\n"
       "  data h\n"
       "  data name\n"
       "  data area\n"
       "class Shape @18:1-28:2\n"
       "  data origin\n"
       "  data color\n"
       "  virtual method Area no body\n"
       "  method Move body@24:4-27:5\n"
       "class Circle : Shape @30:1-34:2\n"
       "  data radius\n"
       "  method Area body@33:22-33:59\n"
       "function Sum\n"
       "data names=\n"
       "data callback\n",
       ""},
      // Each broken member or declaration is dropped; everything around it stays.
      {"broken.vx",
       "import vardo\n"
       "class Good1 : Window @3:1-10:2\n"
       "  data a\n"
       "  data c\n"
       "  method F body@8:13-8:38\n"
       "  data d\n"
       "class Good2 @14:1-17:2\n"
       "  data e\n"
       "data h=\n",
       "6:12-6:13 expected an expression before ';'\n"
       "8:28-8:29 expected an expression before ';'\n"
       "12:13-12:14 expected a parameter before '{'\n"
       "19:12-19:13 expected an expression before ';'\n"},
      // A class left open ends at the next class at the start of a line.
      {"unclosed.vx",
       "class Open : Window @1:1-7:16\n"
       "  data a\n"
       "  method F body@5:4-7:16\n"
       "class After : Window @9:1-12:2\n"
       "  data b\n",
       "9:1-9:6 expected '}'\n"},
  };
  // EXPECT rather than ASSERT lets the remaining fixtures run after a mismatch; the file name in
  // the message tells which one failed.
  for (const FixtureCase& c : cases) {
    auto ast = vx::ParseSource(ReadFixture(c.file));
    EXPECT_EQ(vxtest::Outline(*ast), c.outline) << c.file;
    EXPECT_EQ(Errors(*ast), c.errors) << c.file;
  }
}

// Small forms whose outline drops detail: "import static" prints as a plain import, a pointer
// declarator as its bare name, and "a.b = 3" as a default for a. An instance without a name prints
// just its class. The last two sources must give an error and an empty outline.
TEST(VxParser, SourceSnippets) {
  struct Case {
    const char* source;
    const char* outline;
    bool ok;
  } cases[] = {
      {"class A : B { int x; }", "class A : B @1:1-1:23\n  data x\n", true},
      {"class A : ns::B, C { }", "class A : ns::B : C @1:1-1:23\n", true},
      {"class A;", "class A @1:1-1:9\n", true},
      {"class A { A() { } ~A() { } }", "class A @1:1-1:29\n  method A body@1:15-1:18\n  method ~A body@1:24-1:27\n", true},
      {"class A { private: int x; public: }", "class A @1:1-1:36\n  private:\n  data x\n  public:\n", true},
      {"class A { property char * name { get { return null; } } }", "class A @1:1-1:58\n  property name get\n", true},
      {"class A { a.b = 3; }", "class A @1:1-1:21\n  defaults a\n", true},
      {"class A { Button { this }; }", "class A @1:1-1:29\n  instance Button inits=1 methods=0\n", true},
      {"namespace a::b { int x; }", "namespace a::b\ndata x\n", true},
      {"import static \"m\";", "import m\n", true},
      {"enum E : uint { a, b };", "enum E\n", true},
      {"int f(void) { return 0; }", "function f\n", true},
      {"int a, *b, c[3] = { 1, 2, 3 };", "data a b c=\n", true},
      {"}", "", false},
      {"class { }", "", false},
  };
  for (const Case& c : cases) {
    auto ast = vx::ParseSource(c.source);
    EXPECT_EQ(vxtest::Outline(*ast), c.outline) << c.source;
    // Compared in both directions: an unexpected error fails the case, and so does a missing error
    // where ok is false. The errors are printed to show which it was.
    EXPECT_EQ(ast->errors.empty(), c.ok) << c.source << "\n" << Errors(*ast);
  }
}

// The half-typed "obj." must stay in the tree so that the code around the cursor can still be
// examined. The parser reports the missing name, keeps the access with a null identifier, and goes
// on to read "other = 1" as a second statement.
TEST(VxParser, AMemberAccessBeingTypedIsKeptAndReported) {
  auto ast = vx::ParseSource("void f() { obj.; other = 1; }");
  ASSERT_EQ(ast->errors.size(), 1u);
  EXPECT_EQ(ast->errors[0].message, "expected a member name");
  const vx::Statement& body = *ast->externals[0]->function->body;
  ASSERT_EQ(body.statements.size(), 2u);
  const vx::Expression& access = *body.statements[0]->expressions[0];
  EXPECT_EQ(access.kind, vx::kMemberExp);
  EXPECT_EQ(access.identifier, nullptr);
  // Columns 12 to 15 hold "obj.", so the range takes in the dot but not the semicolon at 16.
  EXPECT_EQ(vxtest::Loc(access.loc), "1:12-1:16");
}

// The list of externals is flat: gui, A, net, B, C. A namespace block adds one entry for itself
// and none for its closing brace, and its contents follow as siblings, which puts B at index 3. A
// nested name is joined to the one in force, and the closing brace brings back "gui" for C.
TEST(VxParser, NameSpacesAreRecordedOnTheDeclarationsThatFollow) {
  auto ast = vx::ParseSource("namespace gui;\nclass A { }\nnamespace net { class B { } }\nclass C { }");
  ASSERT_EQ(ast->externals.size(), 5u);
  EXPECT_EQ(ast->externals[1]->_class->nameSpace, "gui");
  EXPECT_EQ(ast->externals[3]->_class->nameSpace, "gui::net");
  EXPECT_EQ(ast->externals[4]->_class->nameSpace, "gui");
}

TEST(VxParser, InstanceMembersAndTheirLocations) {
  auto ast = vx::ParseSource(ReadFixture("form.vx"));
  // Index 4 because two imports, a #define and a define come before the class; definitions[3]
  // below likewise follows three groups of defaults.
  const vx::ClassDefinition& form = *ast->externals[4]->_class;
  // The third number is the offset in the text and the second the column, so this name starts in
  // column 7, right after "class ".
  EXPECT_EQ(form.nameLoc.start, (vx::CodePosition{9, 7, 123, false}));
  EXPECT_EQ(form.blockStart.start.line, 10);
  const vx::Instantiation& ok = *form.definitions[3]->decl->inst;
  EXPECT_EQ(vxtest::Loc(ok.nameLoc), "15:11-15:19");
  // Between the braces of "Button okButton { ... }".
  EXPECT_EQ(vxtest::Loc(ok.insideLoc), "16:5-24:4");
  // Neighbouring values share one member entry: the four initializers form the first and the
  // method the second.
  ASSERT_EQ(ok.members.size(), 2u);
  const auto& inits = ok.members[0]->dataMembers;
  ASSERT_EQ(inits.size(), 4u);
  EXPECT_TRUE(inits[0]->identifiers.empty());  // the positional "this"
  EXPECT_EQ(vx::PrintExpression(inits[0]->initializer->exp.get()), "this");
  EXPECT_EQ(inits[1]->identifiers[0]->string, "caption");
  // loc covers the name alone, 7 characters from column 13 to 20, while realLoc runs on over the
  // value: "caption" plus " = " plus $"OK" is 15 characters, ending at 28.
  EXPECT_EQ(vxtest::Loc(inits[1]->loc), "17:13-17:20");
  EXPECT_EQ(vxtest::Loc(inits[1]->realLoc), "17:13-17:28");
  // The constant keeps its source spelling, with the dollar sign and the quotes.
  EXPECT_EQ(inits[1]->initializer->exp->constant, "$\"OK\"");
  EXPECT_EQ(inits[2]->initializer->kind, vx::kListInitializer);
  ASSERT_EQ(ok.members[1]->kind, vx::kMethodMembersInit);
  const vx::ClassFunction& notify = *ok.members[1]->function;
  EXPECT_EQ(vxtest::Loc(notify.body->loc), "20:7-23:8");
  ASSERT_EQ(notify.body->statements.size(), 2u);
  EXPECT_EQ(notify.body->statements[0]->kind, vx::kExpressionStmt);
  EXPECT_EQ(notify.body->statements[1]->kind, vx::kReturnStmt);
  // The declarator of a function is nested, so the parameters are read from the part that
  // GetFuncDecl finds; it is checked for null before use.
  const vx::Declarator* fd = vx::GetFuncDecl(notify.declarator.get());
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(fd->parameters.size(), 4u);
}

// A block keeps leading declarations apart from statements. "int i;" goes into declarations, but
// "int late = 3;" comes after statements and is kept among them as kBadDeclarationStmt, without an
// error.
TEST(VxParser, StatementKinds) {
  auto ast = vx::ParseSource(
      "void f(int n)\n{\n   int i;\n   label: i = 0;\n   if (n) i = 1; else i = 2;\n   switch (n) { case 1: break; default: "
      "return; }\n   while (i < n) i++;\n   do { i--; } while (i);\n   for (i = 0; i < n; i++) continue;\n   goto label;\n"
      "   int late = 3;\n}\n");
  ASSERT_TRUE(ast->errors.empty()) << Errors(*ast);
  const vx::Statement& body = *ast->externals[0]->function->body;
  ASSERT_EQ(body.declarations.size(), 1u);
  std::vector<int> kinds;
  for (const auto& s : body.statements) kinds.push_back(s->kind);
  EXPECT_EQ(kinds, (std::vector<int>{vx::kLabeledStmt, vx::kIfStmt, vx::kSwitchStmt, vx::kWhileStmt, vx::kDoWhileStmt,
                                     vx::kForStmt, vx::kGotoStmt, vx::kBadDeclarationStmt}));
  // The labels sit in the compound statement under the switch, and the statement after a label
  // hangs from it through stmt. A default is a kCaseStmt whose caseExp is null.
  const vx::Statement& sw = *body.statements[2]->stmt;
  ASSERT_EQ(sw.kind, vx::kCompoundStmt);
  ASSERT_EQ(sw.statements.size(), 2u);
  EXPECT_EQ(sw.statements[0]->kind, vx::kCaseStmt);
  EXPECT_EQ(sw.statements[0]->stmt->kind, vx::kBreakStmt);
  EXPECT_EQ(sw.statements[1]->kind, vx::kCaseStmt);
  EXPECT_EQ(sw.statements[1]->caseExp, nullptr);
}

// Checks the kind of the root node and the text printed from the tree. The root is the operation
// applied last, so f(a, b)[2].m->n is a kPointerExp. Spelling mostly survives, but adjacent
// strings are joined. A name in parentheses is ambiguous: before another name it is read as a
// cast, as in (Unknown)x, but before "(" or "-" as an ordinary operand, giving a call for (a)(b)
// and an operator for (a) - b.
TEST(VxParser, ExpressionTrees) {
  struct Case {
    const char* text;
    int kind;
    const char* printed;
  } cases[] = {
      {"a + b * c", vx::kOpExp, "a + b * c"},
      {"(a + b) * c", vx::kOpExp, "(a + b) * c"},
      {"a - (b - c)", vx::kOpExp, "a - (b - c)"},
      {"a = b = c", vx::kOpExp, "a = b = c"},
      {"x ? y : z ? 1 : 2", vx::kConditionExp, "x ? y : z ? 1 : 2"},
      {"f(a, b)[2].m->n", vx::kPointerExp, "f(a, b)[2].m->n"},
      {"(int)x", vx::kCastExp, "(int)x"},
      {"(char *)p", vx::kCastExp, "(char *)p"},
      {"sizeof(int)", vx::kTypeSizeExp, "sizeof(int)"},
      {"sizeof x", vx::kOpExp, "sizeof x"},
      {"sizeof(class Window)", vx::kClassSizeExp, "sizeof(class Window)"},
      {"-x", vx::kOpExp, "-x"},
      {"- -x", vx::kOpExp, "- -x"},
      {"!a && b || c", vx::kOpExp, "!a && b || c"},
      {"a << 2 | b & 1", vx::kOpExp, "a << 2 | b & 1"},
      {"i++ + ++j", vx::kOpExp, "i++ + ++j"},
      {"Window::caption", vx::kIdentifierExp, "Window::caption"},
      {"::global", vx::kIdentifierExp, "::global"},
      {"a::b::c", vx::kIdentifierExp, "a::b::c"},
      {"\"a\" \"b\"", vx::kStringExp, "\"ab\""},
      {"$\"tr\"", vx::kStringExp, "$\"tr\""},
      {"'\\n'", vx::kConstantExp, "'\\n'"},
      {"Point { 1, y = 2 }", vx::kInstanceExp, "Point { 1, y = 2 }"},
      {"new char[10]", vx::kNewExp, "new char[10]"},
      {"renew p char[n + 1]", vx::kRenewExp, "renew p char[n + 1]"},
      {"(a, b)", vx::kBracketsExp, "(a, b)"},
      {"obj.Base::member", vx::kMemberExp, "obj.Base::member"},
      {"(Unknown)x", vx::kCastExp, "(Unknown)x"},
      {"(Unknown *)p", vx::kCastExp, "(Unknown *)p"},
      {"(a)(b)", vx::kCallExp, "(a)(b)"},
      {"(a) - b", vx::kOpExp, "(a) - b"},
  };
  for (const Case& c : cases) {
    vx::ParseError err;
    auto e = vx::ParseExpressionText(c.text, &err);
    // ASSERT because the checks below dereference the tree.
    ASSERT_TRUE(e) << c.text << ": " << err.message;
    EXPECT_EQ(e->kind, c.kind) << c.text;
    EXPECT_EQ(vx::PrintExpression(e.get()), c.printed) << c.text;
  }
}

// The ranges nest. In "obj.f(a, bb)" the call spans 1 to 13, the callee obj.f ends at 6, and
// argLoc begins there since it includes both parentheses.
TEST(VxParser, ExpressionLocationsAndCallArguments) {
  auto e = vx::ParseExpressionText("obj.f(a, bb)");
  ASSERT_TRUE(e);
  EXPECT_EQ(vxtest::Loc(e->loc), "1:1-1:13");
  EXPECT_EQ(vxtest::Loc(e->argLoc), "1:6-1:13");
  EXPECT_EQ(vxtest::Loc(e->exp->loc), "1:1-1:6");
  EXPECT_EQ(vxtest::Loc(e->exp->identifier->loc), "1:5-1:6");
  ASSERT_EQ(e->list.size(), 2u);
  EXPECT_EQ(vxtest::Loc(e->list[1]->loc), "1:10-1:12");
  auto q = vx::ParseExpressionText("a.B::c");
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->memberIdentifier);
  // The identifier's range covers just c in column 6, without the qualifier B::, though the whole
  // of "a.B::c" is one member access.
  EXPECT_EQ(vxtest::Loc(q->identifier->loc), "1:6-1:7");
}

// The error points at the token that could not be used, or one past the text if it ended too
// early: "a +" has three characters and reports 4, while "a b" reports the leftover b at 3. An
// unclosed string is reported at its opening quote. Here "a." fails outright, unlike in a function
// body.
TEST(VxParser, BadExpressionsGiveAnErrorWithItsPlace) {
  struct Case {
    const char* text;
    int charPos;
  } cases[] = {{"", 1}, {"a +", 4}, {"(a", 3}, {"a b", 3}, {"f(,)", 3}, {"\"open", 1}, {"a.", 3}, {"1 ? 2", 6}};
  for (const Case& c : cases) {
    vx::ParseError err;
    EXPECT_FALSE(vx::ParseExpressionText(c.text, &err)) << c.text;
    EXPECT_FALSE(err.message.empty()) << c.text;
    EXPECT_EQ(err.loc.start.charPos, c.charPos) << c.text << ": " << err.message;
  }
}

TEST(VxParser, OriginShiftsLocations) {
  vx::ParseOptions options;
  options.origin = vx::CodePosition{10, 5, 200, false};
  auto ast = vx::ParseSource("int a;\nint b;", options);
  ASSERT_EQ(ast->externals.size(), 2u);
  EXPECT_EQ(ast->externals[0]->loc.start, (vx::CodePosition{10, 5, 200, false}));
  EXPECT_EQ(ast->externals[1]->loc.start, (vx::CodePosition{11, 1, 207, false}));
}

// A recursive parser uses stack for each open bracket, so 100000 of them must end in an error
// before the stack does. The same must hold for an expression inside a declaration and for nested
// blocks.
TEST(VxParser, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(100000, '(');
  auto e = vx::ParseExpressionText(deep);
  EXPECT_FALSE(e);
  std::string source = "int x = " + deep + ";\nint y;";
  auto ast = vx::ParseSource(source);
  EXPECT_FALSE(ast->errors.empty());
  std::string braces = "void f() " + std::string(50000, '{');
  auto ast2 = vx::ParseSource(braces);
  EXPECT_FALSE(ast2->errors.empty());
}

// Chains are read in a loop, yet each link nests the tree one level deeper.
TEST(VxParser, OverlongChainsAreRefusedNotOverflowed) {
  std::string sum = "a", members = "a", calls = "f";
  for (int i = 0; i < 300000; ++i) {
    sum += "+a";
    members += ".b";
    calls += "()";
  }
  // Covers three separate loops: binary operators, member accesses and calls. Each chain is tried
  // alone and inside a function body.
  for (const std::string& chain : {sum, members, calls}) {
    EXPECT_FALSE(vx::ParseExpressionText(chain));
    auto ast = vx::ParseSource("int f() { return " + chain + "; }\nint y;");
    EXPECT_FALSE(ast->errors.empty());
  }
  // The limit must leave room for real code: 1000 additions still parse.
  std::string ordinary = "a";
  for (int i = 0; i < 1000; ++i) ordinary += "+a";
  EXPECT_TRUE(vx::ParseExpressionText(ordinary));
}

}  // namespace
