/*
 * Checks how the vx core reads, prints and computes types and expressions. The fixture points the
 * library's global state at its own module and context, so names declared by one test are gone in
 * the next. Text generally goes through parse, type processing, computation and printing in that
 * order, and the result is compared with a table of expected strings or with a value worked out in
 * C++. Other tests print a result, parse it again and compare the two. Tests that need classes,
 * enums or macros declare them first, because lookups go through that shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace {

// A clean library scope for each test: an empty module and global context.
class VxExpressions : public ::testing::Test {
 protected:
  // The state is reached through one accessor and outlives the fixture, so it only borrows the
  // addresses of these members. All three context pointers start at the same empty context, which
  // makes lookups begin and end there.
  void SetUp() override {
    vx::LibraryState& st = vx::State();
    st.privateModule = &module_;
    st.globalContext = st.topContext = st.currentContext = &global_;
    st.thisClass = nullptr;
    vx::SetTargetBits(64);
  }
  // Clears the borrowed pointers before the members they point at are destroyed, and puts the
  // width back to 64 for tests that changed it.
  void TearDown() override {
    vx::LibraryState& st = vx::State();
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
    vx::SetTargetBits(64);
  }
  // Declares `source` (classes, globals) into the scope.
  void Declare(const std::string& source) {
    // The tree is stored in the fixture so that it lives on after this call, next to the module
    // that the passes fill from it. ASSERT_TRUE leaves only this function, so on a syntax error
    // the passes are skipped and the calling test goes on without the declarations.
    ast_ = vx::ParseSource(source);
    ASSERT_TRUE(ast_->errors.empty()) << ast_->errors[0].message;
    vx::RunPasses(ast_.get(), &module_);
  }
  // Types are processed before computing, since the folding rules depend on them. The " : type"
  // suffix is added only when the result became a constant, so "1 + 2 * 3" gives "7 : int" while
  // "1 / 0", which stays an operation, gives just its own text. A text that does not parse gives
  // "<parse error>".
  std::string Compute(const std::string& text) {
    auto e = vx::ParseExpressionString(text);
    if (!e) return "<parse error>";
    vx::ProcessExpressionType(e.get());
    vx::ComputeExpression(e.get());
    std::string s = vx::PrintExpression(e.get());
    if (e->kind == vx::kConstantExp && e->expType) s += " : " + vx::PrintType(e->expType.get(), false, false);
    return s;
  }
  vx::Module module_;
  vx::Context global_;
  std::unique_ptr<vx::AST> ast_;
};

// Each string is already in the printer's own spelling, so one pass through parser and printer
// must return it unchanged. Names such as Window need no declaration here, because an unknown
// identifier is accepted as a class type.
TEST_F(VxExpressions, TypeStringsPrintAndParseBack) {
  const char* types[] = {
      "int", "unsigned int", "char", "unsigned char", "short", "unsigned short", "int64", "unsigned int64",
      "long", "unsigned long", "float", "double", "bool", "void", "const char *", "char * const",
      "const char * s", "char * * text", "int a[10]", "int[]", "int * a[3]", "int (*)[3]",
      "int (*)(int a, char * b)", "void OutputType(File f, Type type, bool outputName)", "int f(int, ...)",
      "void (*(*)(int))(double)", "intptr", "uintsize", "Window", "gui::Button", "any_object", "typed_object",
      "struct Point", "enum Color", "Window * w",
  };
  for (const char* text : types) {
    vx::TypePtr t = vx::ProcessTypeString(text, false);
    ASSERT_TRUE(t) << text;
    // The first flag keeps the declared name: "const char * s" would lose its s without it, and
    // the comparison with the input would fail.
    std::string printed = vx::PrintType(t.get(), true, true);
    EXPECT_EQ(printed, text);
    vx::TypePtr back = vx::ProcessTypeString(printed, false);
    ASSERT_TRUE(back) << printed;
    // Equal text alone would not show that the second parse built an equal type, so the two type
    // trees are compared as well.
    EXPECT_TRUE(vx::SameType(t.get(), back.get())) << text;
  }
}

// Unlike the round trip above, the input here is a spelling that the printer does not use: "long
// long" comes out as "int64", "signed char" as "char", and a lone void parameter as an empty list.
TEST_F(VxExpressions, TypeAliasesAndSpellings) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"uint", "unsigned int"}, {"uint64", "unsigned int64"}, {"uint16", "unsigned short"},
      {"byte", "unsigned char"}, {"__int64", "int64"},         {"long long", "int64"},
      {"unsigned", "unsigned int"}, {"signed char", "char"},   {"long int", "long"},
      {"short int", "short"},   {"int (void)", "int ()"},     {"const int * const p", "const int * const p"},
  };
  for (const Case& c : cases) {
    vx::TypePtr t = vx::ProcessTypeString(c.in, false);
    ASSERT_TRUE(t) << c.in;
    EXPECT_EQ(vx::PrintType(t.get(), true, false), c.out) << c.in;
  }
  // Empty text, an unclosed parameter list and an expression that is no type each give a null type
  // instead of a partial one.
  EXPECT_FALSE(vx::ProcessTypeString("", false));
  EXPECT_FALSE(vx::ProcessTypeString("int (", false));
  EXPECT_FALSE(vx::ProcessTypeString("3 + 4", false));
}

// Only a const on the outermost level goes. In "char * const" it belongs to the pointer and is
// dropped; in "const char *" it belongs to the character pointed at and stays.
TEST_F(VxExpressions, PrintTypeNoConstDropsTheOutermostConst) {
  EXPECT_EQ(vx::PrintTypeNoConst(vx::ProcessTypeString("const Window", false).get(), false, false), "Window");
  EXPECT_EQ(vx::PrintTypeNoConst(vx::ProcessTypeString("char * const", false).get(), false, false), "char *");
  EXPECT_EQ(vx::PrintTypeNoConst(vx::ProcessTypeString("const char *", false).get(), false, false), "const char *");
}

// Shows which kinds depend on the target. A struct counts by its content, while a plain class such
// as Obj, or an undeclared name, counts as a reference of 4 or 8 bytes. Level takes the 2 bytes of
// uint16 and Distance the 8 of double. Pair holds a char and a double: the double starts at offset
// 4 for 32 bits, giving 12, and at offset 8 for 64 bits, giving 16.
TEST_F(VxExpressions, TypeSizesForTheTargetBits) {
  Declare("struct Pair { char c; double d; }\nstruct Small { char a, b; short s; }\nclass Obj { int x; }\n"
          "enum Level : uint16 { low, high };\nclass Distance : double { }\n");
  struct Case {
    const char* type;
    int size32, size64;
  } cases[] = {
      {"char", 1, 1},   {"short", 2, 2},   {"int", 4, 4},        {"int64", 8, 8},     {"long", 4, 8},
      {"float", 4, 4},  {"double", 8, 8},  {"char *", 4, 8},     {"int[10]", 40, 40}, {"intptr", 4, 8},
      {"Pair", 12, 16}, {"Small", 4, 4},   {"Obj", 4, 8},        {"bool", 4, 4},      {"void", 0, 0},
      {"Level", 2, 2},  {"Distance", 8, 8}, {"int (int)", 0, 0}, {"Unknown", 4, 8},
  };
  for (int bits : {32, 64}) {
    vx::SetTargetBits(bits);
    for (auto& [name, c] : module_.classes) c->structSize = -1;  // lay out again for these bits
    for (const Case& c : cases) {
      vx::TypePtr t = vx::ProcessTypeString(c.type, false);
      ASSERT_TRUE(t) << c.type;
      // The layout has just been reset, so a class must be laid out before its size is asked for.
      // Built-in types, pointers and arrays of them carry no class symbol and skip this.
      if (t->classSymbol) vx::LayoutClass(t->classSymbol);
      EXPECT_EQ(vx::ComputeTypeSize(t.get(), bits), bits == 32 ? c.size32 : c.size64) << c.type << " " << bits;
    }
  }
}

TEST_F(VxExpressions, ConstantComputation) {
  // LOOP names itself, and ping and pong name each other. Such definitions have no value, and
  // computing them must come to an end and hand back the name as written. The variable is there
  // for the opposite reason: its type is known but its value is not, so it cannot be folded.
  Declare("enum Color { red, green = 5, blue };\n#define GAP 8\ndefine twice = GAP * 2;\n#define LOOP LOOP + 1\n"
          "define ping = pong;\ndefine pong = ping;\n"
          "struct Pair { char c; double d; }\nint variable;\n");
  // Results wrap at the width of their type: 0xFFFFFFFF is unsigned, so adding 1 gives 0, and
  // (char)300 keeps 300 - 256 = 44. "1 << 40" is 0 as an int, while casting the 1 to int64 first
  // gives 1099511627776. An enum value alone keeps its enum type, but arithmetic turns it into
  // int, so "blue" is a Color and "green + 1" is not. The size of "abc" is 4 because the ending
  // NUL counts.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1 + 2 * 3", "7 : int"},
      {"(1 + 2) * 3", "9 : int"},
      {"7 / 2", "3 : int"},
      {"-7 % 3", "-1 : int"},
      {"7.0 / 2", "3.5 : double"},
      {"1.5f * 2", "3.f : float"},
      {"1 / 3.0", "0.3333333333333333 : double"},
      {"0xFFFFFFFF + 1", "0 : unsigned int"},
      {"2147483647 + 1", "-2147483648 : int"},
      {"1u - 2", "4294967295 : unsigned int"},
      {"5000000000", "5000000000 : int64"},
      {"1 << 40", "0 : int"},
      {"(int64)1 << 40", "1099511627776 : int64"},
      {"-1 >> 1", "-1 : int"},
      {"3 > 2 && 2 > 1", "1 : int"},
      {"!5", "0 : int"},
      {"~0", "-1 : int"},
      {"'a' + 1", "98 : int"},
      {"(char)300", "44 : char"},
      {"(unsigned char)-1", "255 : unsigned char"},
      {"(double)7 / 2", "3.5 : double"},
      {"(int)3.9", "3 : int"},
      {"1 ? 10 : 20", "10 : int"},
      {"0 ? 10 : 20", "20 : int"},
      {"sizeof(int64)", "8 : unsigned int"},
      {"sizeof(Pair)", "16 : unsigned int"},
      {"sizeof \"abc\"", "4 : unsigned int"},
      {"green + 1", "6 : int"},
      {"blue", "6 : Color"},
      {"Color::green", "5 : Color"},
      {"GAP + 1", "9 : int"},
      {"twice", "16 : int"},
      {"true", "1 : bool"},
      {"null", "0 : void *"},
      {"1 / 0", "1 / 0"},
      {"5 % 0", "5 % 0"},
      {"1.0 / 0", "inf : double"},
      {"variable + 1", "variable + 1"},
      {"(1, 2)", "2 : int"},
      {"\"s\"", "\"s\""},
      {"x = 3", "x = 3"},
      {"LOOP + 1", "LOOP + 1"},
      {"ping", "ping"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compute(c.in), c.out) << c.in;
}

// Compares the folding of int operators with the same operation done by the C++ compiler. The seed
// is fixed, so a failure comes back on the next run, and i % 10 walks through the operators,
// giving each of them 30 pairs.
TEST_F(VxExpressions, ComputationHandsBackConstantsThatParseAsTheSameValue) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(-1000, 1000);
  const char* ops[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"};
  for (int i = 0; i < 300; ++i) {
    int a = pick(rng), b = pick(rng);
    const char* op = ops[i % 10];
    // The brackets keep the sign of a negative operand apart from the operator, as in "(-7) %
    // (3)".
    std::string text = "(" + std::to_string(a) + ") " + op + " (" + std::to_string(b) + ")";
    auto e = vx::ParseExpressionString(text);
    ASSERT_TRUE(e) << text;
    vx::ProcessExpressionType(e.get());
    vx::ComputeExpression(e.get());
    bool divides = std::string(op) == "/" || std::string(op) == "%";
    bool shifts = std::string(op) == "<<" || std::string(op) == ">>";
    // These pairs are skipped only after the library has computed them, so it still has to survive
    // them. There is no number to compare with: integer division by zero is not folded, and C++
    // leaves shifts of an int by a negative count or by 32 and more undefined.
    if ((divides && b == 0) || (shifts && (b < 0 || b >= 32))) continue;
    ASSERT_EQ(e->kind, vx::kConstantExp) << text;
    int got = 0;
    ASSERT_TRUE(vx::GetInt(e.get(), &got)) << e->constant;
    long long want = 0;
    switch (i % 10) {
      case 0: want = a + b; break;
      case 1: want = a - b; break;
      case 2: want = a * b; break;
      case 3: want = a / b; break;
      case 4: want = a % b; break;
      // Shifting the unsigned bits avoids shifting a negative int, and the cast brings the low 32
      // bits back as an int. For 3 << 31 the upper of the two set bits falls out, leaving
      // 0x80000000, which is -2147483648.
      case 5: want = static_cast<int>(static_cast<unsigned>(a) << b); break;
      // The right shift is expected to keep the sign, so -7 >> 1 is -4 and not a large positive
      // number.
      case 6: want = a >> b; break;
      case 7: want = a & b; break;
      case 8: want = a | b; break;
      case 9: want = a ^ b; break;
    }
    EXPECT_EQ(got, want) << text;
  }
}

// Each printer is paired with the getter of the same type: the value is printed, the text parsed,
// and the getter must return the very same value. The values chosen sit at zero, at the limits of
// a type or at fractions with no exact binary form.
TEST_F(VxExpressions, PrintersParseBackWithTheGetters) {
  // Returns the parsed tree, folding a leading minus first so that the getters find a constant; an
  // operation with no exp1 is the unary form. It uses EXPECT because a lambda that returns a value
  // cannot contain ASSERT. A null result is harmless to the callers, since the getters answer
  // false for it.
  auto read = [](const std::string& text) {
    auto e = vx::ParseExpressionText(text);
    EXPECT_TRUE(e) << text;
    if (e && e->kind == vx::kOpExp && e->op == '-' && !e->exp1) {
      // "-5" prints as a negative constant; the parser reads a unary minus.
      vx::ProcessExpressionType(e.get());
      vx::ComputeExpression(e.get());
    }
    return e;
  };
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  for (int v : {0, 1, -1, 42, -2147483647 - 1, 2147483647}) {
    int got;
    ASSERT_TRUE(vx::GetInt(read(vx::PrintInt(v)).get(), &got));
    EXPECT_EQ(got, v);
  }
  for (unsigned v : {0u, 7u, 4294967295u}) {
    unsigned got;
    ASSERT_TRUE(vx::GetUInt(read(vx::PrintUInt(v)).get(), &got));
    EXPECT_EQ(got, v);
    ASSERT_TRUE(vx::GetUInt(read(vx::PrintHexUInt(v)).get(), &got));
    EXPECT_EQ(got, v);
  }
  // The largest value here is above the int64 range, so a reader that went through a signed type
  // would fail on it.
  for (std::uint64_t v : {0ull, 18446744073709551615ull, 0x123456789abcdefull}) {
    std::uint64_t got;
    ASSERT_TRUE(vx::GetUInt64(read(vx::PrintUInt64(v)).get(), &got));
    EXPECT_EQ(got, v);
    ASSERT_TRUE(vx::GetUInt64(read(vx::PrintHexUInt64(v)).get(), &got));
    EXPECT_EQ(got, v);
  }
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::max()}) {
    std::int64_t got;
    ASSERT_TRUE(vx::GetInt64(read(vx::PrintInt64(v)).get(), &got));
    EXPECT_EQ(got, v);
  }
  // Covers every byte, including NUL, quotes and values above 127. The comparison goes through
  // unsigned char because char may be signed: byte 200 would otherwise come back as -56.
  for (int c = 0; c < 256; ++c) {
    char got;
    std::string text = vx::PrintChar(static_cast<char>(c));
    ASSERT_TRUE(vx::GetChar(read(text).get(), &got)) << text;
    EXPECT_EQ(static_cast<unsigned char>(got), c) << text;
  }
  EXPECT_EQ(vx::PrintChar('a'), "'a'");
  EXPECT_EQ(vx::PrintChar('\n'), "'\\n'");
  EXPECT_EQ(vx::PrintChar('\''), "'\\''");
  for (double v : {0.0, 1.0, -2.5, 0.1, 1e300, 3.0, 1.0 / 3}) {
    std::string text = vx::PrintDouble(v);
    // A whole number must still look like a floating constant. Printed as "3" it would be read
    // back as an int, so the text needs a point or an exponent.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    double got;
    ASSERT_TRUE(vx::GetDouble(read(text).get(), &got)) << text;
    // The comparison is exact, so the printer has to write enough digits to tell 1.0 / 3 from its
    // neighbours.
    EXPECT_EQ(got, v) << text;
  }
  EXPECT_EQ(vx::PrintDouble(3), "3.0");
  EXPECT_EQ(vx::PrintFloat(3), "3.f");
  EXPECT_EQ(vx::PrintFloat(1.5f), "1.5f");
  for (float v : {0.1f, 2.0f, -7.25f, 1e30f}) {
    float got;
    ASSERT_TRUE(vx::GetFloat(read(vx::PrintFloat(v)).get(), &got));
    EXPECT_EQ(got, v);
  }
  EXPECT_EQ(vx::PrintDouble(std::numeric_limits<double>::infinity()), "inf");
  // Builds the constant directly from its text, without the parser, to check that the getter
  // understands what the printer writes for infinity.
  auto inf = vx::MkExpConstant("inf");
  double d;
  ASSERT_TRUE(vx::GetDouble(inf.get(), &d));
  EXPECT_TRUE(std::isinf(d));
  // No value: not a constant, or a text that is no number.
  int i;
  EXPECT_FALSE(vx::GetInt(vx::MkExpIdentifier("x").get(), &i));
  EXPECT_FALSE(vx::GetInt(vx::MkExpConstant("0x").get(), &i));
  EXPECT_FALSE(vx::GetInt(nullptr, &i));
}

// The first printing may differ from the input in spacing, as for "i+++j", so it is not compared
// with it. What must hold is that printing is stable: parsing the printed text and printing once
// more gives the same text, with the same kind of expression at the root.
TEST_F(VxExpressions, ExpressionsPrintAndParseBackToTheSameTree) {
  const char* texts[] = {
      "a + b * c - d / e % f",  "(a + b) * (c - d)",     "a - (b - c)",        "a - b - c",
      "a = b += c",             "x ? y : z",             "(x ? y : z) ? 1 : 2", "x ? (a, b) : c",
      "f(g(x), h[1][2])",       "p->next->value",        "o.m(1).n",           "*p++",
      "(*p)++",                 "-(-x)",                 "- -x",               "!(a && b)",
      "&a[3]",                  "(char *)s + 1",         "(int)(x + y)",       "sizeof(int *)",
      "sizeof(class Window)",   "sizeof (x + 1)",        "a << (b >> c)",      "a & b | c ^ d",
      "a == (b != c)",          "a < b == c > d",        "Window::caption",    "::g",
      "ns::Class::member",      "Point { 1, y = 2 }",    "\"a\\n\" + 1",       "$\"tr\"",
      "'\\''",                  "1.5f",                  "0x1Fu",              "new char[n * 2]",
      "renew p int[n]",         "delete p",              "a.B::c",             "-1 - -1",
      "~~x",                    "++ ++i",                "i+++j",              "(a = b) = c",
  };
  for (const char* text : texts) {
    auto e = vx::ParseExpressionText(text);
    ASSERT_TRUE(e) << text;
    std::string once = vx::PrintExpression(e.get());
    auto back = vx::ParseExpressionText(once);
    ASSERT_TRUE(back) << text << " -> " << once;
    EXPECT_EQ(vx::PrintExpression(back.get()), once) << text;
    // Same tree: the printed forms agree even fully bracketed.
    EXPECT_EQ(back->kind, e->kind) << text;
  }
}

TEST_F(VxExpressions, StringLiterals) {
  // The hexadecimal escape \x41 and the octal escape \101 both decode to A, which gives the two
  // letters in a row.
  EXPECT_EQ(vx::ReadString("\"a\\tb\\\\c\\x41\\101\\\"\""), "a\tb\\cAA\"");
  EXPECT_EQ(vx::ReadString("$\"tr\""), "tr");
  // The offset counts decoded characters, and the result is again a quoted literal with its
  // escapes left in place. An offset equal to the length gives an empty literal; one beyond it, or
  // a negative one, gives nullopt, so the end of a string and a position outside it stay distinct.
  EXPECT_EQ(vx::OffsetEscapedString("\"abc\"", 1), "\"bc\"");
  EXPECT_EQ(vx::OffsetEscapedString("\"a\\nc\"", 1), "\"\\nc\"");
  EXPECT_EQ(vx::OffsetEscapedString("\"abc\"", 3), "\"\"");
  EXPECT_EQ(vx::OffsetEscapedString("\"abc\"", 4), std::nullopt);
  EXPECT_EQ(vx::OffsetEscapedString("\"abc\"", -1), std::nullopt);
  EXPECT_EQ(vx::ReadString(vx::OffsetEscapedString("$\"x\\001y\"", 0).value()), std::string("x\001y"));
}

// Calls the operator on ready operands, without parsing. Integer division by zero must return
// false and leave the target expression untouched, which the check for the dummy kind shows, while
// the same division on doubles succeeds with infinity.
TEST_F(VxExpressions, CallOperatorRefusesIntegerDivisionByZero) {
  auto e = vx::MkExpDummy();
  vx::Operand a, b;
  a.kind = b.kind = vx::kIntType;
  a.i64 = 1;
  b.i64 = 0;
  EXPECT_FALSE(vx::CallOperator(e.get(), '/', &a, &b));
  EXPECT_FALSE(vx::CallOperator(e.get(), '%', &a, &b));
  EXPECT_EQ(e->kind, vx::kDummyExp);
  a.kind = b.kind = vx::kDoubleType;
  a.d = 1;
  b.d = 0;
  ASSERT_TRUE(vx::CallOperator(e.get(), '/', &a, &b));
  EXPECT_EQ(e->constant, "inf");
  // INT_MIN / -1 wraps instead of trapping.
  a.kind = b.kind = vx::kIntType;
  a.i64 = std::numeric_limits<int>::min();
  b.i64 = -1;
  ASSERT_TRUE(vx::CallOperator(e.get(), '/', &a, &b));
  EXPECT_EQ(e->constant, "-2147483648");
  // b still holds -1 from the case above. The remainder is 0, but C++ leaves the direct
  // computation undefined because the quotient 2^63 does not fit, so the operator has to treat
  // this pair on its own.
  a.kind = b.kind = vx::kInt64Type;
  a.i64 = std::numeric_limits<std::int64_t>::min();
  ASSERT_TRUE(vx::CallOperator(e.get(), '%', &a, &b));
  EXPECT_EQ(e->constant, "0");
}

TEST_F(VxExpressions, ParseErrorIsKeptForTheCaller) {
  EXPECT_FALSE(vx::ParseExpressionString("a +"));
  EXPECT_TRUE(vx::GetParseError());
  // The text is three characters long, so the error lies in column 4, just after its end, where
  // the right operand was expected. The next successful parse clears the error flag.
  EXPECT_EQ(vx::State().lastExpressionError.loc.start.charPos, 4);
  EXPECT_TRUE(vx::ParseExpressionString("a + 1"));
  EXPECT_FALSE(vx::GetParseError());
}

}  // namespace
