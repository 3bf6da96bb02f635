/*
 * Turns expressions written as text into constants, addresses or error kinds and checks the
 * printed result. The fixture declares symbols in the compiler library's scope and gives a fake
 * target matching GDB answers and bytes. Each text is parsed, typed and then computed in place, so
 * the root node carries the outcome. Variables are answered from the table of texts, while members
 * and elements are read from the memory block, so both must agree on every address. The later
 * tests cover address parsing, format letters, moving an error up from a child, and the bytes of
 * struct instances.
 */
#include <gtest/gtest.h>

#include "debugger/engine/eval/compute.h"
#include "debugger/engine/eval/printing.h"
#include "fake_target.h"

namespace {

using namespace vide::eval;

// Globals of the program: x at 0x1000, c at 0x1004, p at 0x1008 (-> x),
// values[4] at 0x1010, pt (a struct Point) at 0x1020, name at 0x1030.
class Compute : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no case is judged against missing
    // declarations.
    ASSERT_TRUE(scope_.Declare(
        "struct Point { int x; int y; double w; };\n"
        "class Node { int id; Node next; };\n"
        "int x; char c; int * p; int values[4]; Point pt; char * name; Node node; double d; uint u;\n"));
    // pt, values and node have an address answer only. The fake reports an unlisted text as a
    // symbol error, so asking for their value as a whole would fail.
    t_.values = {{"&x", "(int *) 0x1000 <x>"}, {"x", "42"},
                 {"&c", "(char *) 0x1004 <c> \"A\""}, {"c", "65 'A'"},
                 {"&p", "(int **) 0x1008 <p>"}, {"p", "(int *) 0x1000 <x>"},
                 {"&values", "(int (*)[4]) 0x1010 <values>"}, {"&pt", "(Point *) 0x1020 <pt>"},
                 {"&name", "(char **) 0x1030 <name>"}, {"name", "0x1040 \"hi\""},
                 {"&node", "(Node *) 0x1038 <node>"}, {"&d", "(double *) 0x1048 <d>"}, {"d", "-2.5"},
                 {"&u", "(uint *) 0x1050 <u>"}, {"u", "0"}};
    // The elements are 10, 20, 30 and 40 at 0x1010, 0x1014, 0x1018 and 0x101c.
    for (int i = 0; i < 4; ++i) t_.Put<int>(0x1010 + 4 * i, (i + 1) * 10);
    t_.Put<int>(0x1000, 42);
    // Point takes 16 bytes: x at offset 0, y at 4 and w at 8, hence 0x1020, 0x1024 and 0x1028.
    t_.Put<int>(0x1020, 3);
    t_.Put<int>(0x1024, -4);
    t_.Put<double>(0x1028, 2.5);
    t_.Put<std::uint64_t>(0x1038, 0x1060);  // node refers to an object at 0x1060
    t_.Put<int>(0x1060, 77);                // its id
  }
  // The computed expression as "value" or "E<kind>"; "@addr" when it has one.
  std::string Eval(const std::string& text, bool withAddress = false) {
    auto e = vx::ParseExpressionString(text);
    if (!e) return "<parse error>";
    vx::ProcessExpressionType(e.get());
    DebugComputeExpression(e.get(), &t_, nullptr);
    // Other kinds come out as "kind<n>", so a failed comparison shows what the expression was left
    // as.
    std::string out = ExpressionIsError(e.get()) ? "E" + std::to_string(e->kind)
                      : e->kind == vx::kConstantExp || e->kind == vx::kStringExp ? e->constant
                                                                                 : "kind" + std::to_string(e->kind);
    if (withAddress && e->hasAddress) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " @0x%llx", static_cast<unsigned long long>(e->address));
      out += buf;
    }
    return out;
  }
  evaltest::Scope scope_;
  evaltest::FakeTarget t_;
};

TEST_F(Compute, IdentifiersAskAddressThenValue) {
  EXPECT_EQ(Eval("x", true), "42 @0x1000");
  // The log has grown since the fixture was made, so this exact comparison has to follow the first
  // Eval directly.
  EXPECT_EQ(t_.log, (std::vector<std::string>{"eval &x", "eval x"}));
  EXPECT_EQ(Eval("c", true), "65 @0x1004");  // the character display is cut
  EXPECT_EQ(Eval("p"), "0x1000");            // pointers print in hexadecimal
  EXPECT_EQ(Eval("d"), "-2.5");
  EXPECT_EQ(Eval("unknown"), "E18");
  // The table still holds an answer for x; only the stopped flag changes the outcome.
  t_.stopped = false;
  EXPECT_EQ(Eval("x"), "E22");
}

TEST_F(Compute, StructVariableIsItsAddressAndMembersAreRead) {
  t_.log.clear();
  EXPECT_EQ(Eval("pt", true), "0x1020 @0x1020");
  EXPECT_EQ(t_.log, (std::vector<std::string>{"eval &pt"}));  // no value query
  // Each address is the struct's 0x1020 plus the member's offset, so y is found at 0x1024.
  EXPECT_EQ(Eval("pt.x", true), "3 @0x1020");
  EXPECT_EQ(Eval("pt.y", true), "-4 @0x1024");
  EXPECT_EQ(Eval("pt.w", true), "2.5 @0x1028");
  EXPECT_EQ(Eval("pt.z"), "E19");
  // A normal class variable is a reference: its member is read at the
  // referred object, not at the variable.
  EXPECT_EQ(Eval("node.id", true), "77 @0x1060");
}

TEST_F(Compute, IndexingAndPointers) {
  EXPECT_EQ(Eval("values", true), "0x1010 @0x1010");
  // 0x1010 + 2 * 4 = 0x1018.
  EXPECT_EQ(Eval("values[2]", true), "30 @0x1018");
  EXPECT_EQ(Eval("values[1] + values[3]"), "60");
  EXPECT_EQ(Eval("*p"), "42");
  EXPECT_EQ(Eval("&x"), "0x1000");
  EXPECT_EQ(Eval("*(values + 1)"), "20");
  // The difference counts elements, not bytes: (0x101c - 0x1014) / 4 = 2.
  EXPECT_EQ(Eval("&values[3] - &values[1]"), "2");
  // 0x1010 + 100 * 4 = 0x11a0, while the block ends at 0x1100.
  EXPECT_EQ(Eval("values[100]"), "E20");  // outside the readable memory
  EXPECT_EQ(Eval("\"abc\"[1]"), "98");
  // A literal has no place in the target's memory. An index past its text is a dereferencing
  // error, kind 17, not the memory error of values[100].
  EXPECT_EQ(Eval("\"abc\"[5]"), "E17");
  EXPECT_EQ(Eval("*(\"abc\" + 7)"), "E17");
  EXPECT_EQ(Eval("*(\"abc\" + 2)"), "99");
}

// Results are compared as text, so their form counts: sqrt(4) must give "2.0", not "2". A failing
// argument makes the whole call kind 38, whereas a failing condition keeps its own kind 18. Casts
// and unsigned arithmetic wrap: (char)321 is 321 - 256 = 65, and u - 1 with u = 0 is 4294967295.
TEST_F(Compute, OperatorsCallsCastsConditionals) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"x / 2", "21"},
      {"x / 0", "E39"},
      {"x % (1 - 1)", "E39"},
      {"sqrt(2)", "1.4142135623730951"},
      {"sqrt(4)", "2.0"},
      {"fabs(-2)", "2.0"},
      {"pow(2, 10)", "1024.0"},
      {"sqrt(nothing)", "E38"},
      {"fabs(d)", "2.5"},  // a variable's value is a known constant
      {"pow(x, 2)", "1764.0"},
      {"nosuch(1)", "E38"},
      {"sqrt(1, 2)", "E38"},
      {"pt.x(3)", "E38"},
      {"-nan()", "-nan"},
      {"nan()", "nan"},
      {"(char)321", "65"},
      {"(uint)-1", "4294967295"},
      {"(double)3", "3.0"},
      {"(int *)4096", "0x1000"},
      {"x > 40 ? 1 : 2", "1"},
      {"x < 40 ? 1 : 2", "2"},
      {"nothing ? 1 : 2", "E18"},
      {"sizeof(int64)", "8"},
      {"sizeof(\"abc\")", "4"},
      {"sizeof(pt)", "16"},
      {"(1, 2, x)", "42"},
      {"u - 1", "4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(Compute, ConditionThatIsNotConstantIsUnknown) {
  t_.values["p"] = "0x1000";
  // A string times 2 gives no constant, so neither branch can be chosen.
  EXPECT_EQ(Eval("(\"abc\" * 2) ? 1 : 2"), "E21");
}

TEST(ComputeHelpers, FormatLettersAndAddresses) {
  struct Case {
    const char* type;
    char letter;
  } cases[] = {{"int", 'd'}, {"uint", 'u'}, {"char", 'd'}, {"byte", 'u'}, {"double", 'f'}, {"float", 'f'},
               {"int *", 'x'}, {"int[3]", 0}, {"int64", 'd'}, {"bool", 'x'}};
  // An array has no letter of its own, hence 0, while pointers and bool are shown in hexadecimal.
  for (const Case& c : cases)
    EXPECT_EQ(GdbFormatLetterForType(vx::ProcessTypeString(c.type, false).get()), c.letter) << c.type;
  EXPECT_EQ(GdbFormatLetterForType(nullptr), 'x');
  EXPECT_EQ(ParseGdbAddress("0x4010"), 0x4010u);
  // The number is taken from behind a type in parentheses, even a nested one, and the text after
  // it is ignored.
  EXPECT_EQ(ParseGdbAddress("(struct Point *) 0x4010 <pt>"), 0x4010u);
  EXPECT_EQ(ParseGdbAddress("(int (*)[3]) 0x10 <a>"), 0x10u);
  EXPECT_EQ(ParseGdbAddress("0x5 \"text\""), 5u);
  EXPECT_EQ(ParseGdbAddress("<optimized out>"), std::nullopt);
  EXPECT_EQ(ParseGdbAddress("(int *"), std::nullopt);
}

TEST(ComputeHelpers, MoveErrorTakesOverAChild) {
  auto e = vx::ParseExpressionString("a + 1");
  ASSERT_TRUE(e && e->exp1);
  // The failure is set by hand, as if computing the left operand had gone wrong.
  e->exp1->kind = vx::kSymbolErrorExp;
  MoveErrorIntoExpression(e.get(), e->exp1.get());
  EXPECT_EQ(e->kind, vx::kSymbolErrorExp);
  ASSERT_TRUE(e->identifier);
  EXPECT_EQ(e->identifier->string, "a");
  // The child is gone after the move, so a pointer to it must not be used any more.
  EXPECT_FALSE(e->exp1);
}

}  // namespace

namespace {

TEST_F(Compute, StructInstancesAreBuiltInTheIde) {
  auto build = [&](const char* text) {
    auto e = vx::ParseExpressionString(text);
    // ASSERT_TRUE needs a function returning void, so this lambda uses EXPECT_TRUE and returns
    // kind -1 itself.
    EXPECT_TRUE(e) << text;
    if (!e) return std::make_pair(-1, std::vector<std::uint8_t>());
    vx::ProcessExpressionType(e.get());
    vide::eval::DebugComputeExpression(e.get(), &t_, nullptr);
    return std::make_pair(static_cast<int>(e->kind), e->instanceData);
  };
  auto [kind, data] = build("Point { 7, w = 0.5 }");
  ASSERT_EQ(kind, vx::kInstanceExp);
  // The size is asserted first because the copies below read up to offset 16.
  ASSERT_EQ(data.size(), 16u);
  int x, y;
  double w;
  std::memcpy(&x, &data[0], 4);
  std::memcpy(&y, &data[4], 4);
  std::memcpy(&w, &data[8], 8);
  EXPECT_EQ(x, 7);
  // y is not named in the initializer and stays zero; 7 went to x by position.
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 0.5);
  auto fromMemory = build("Point { y = values[1] + 1 }");
  ASSERT_EQ(fromMemory.first, vx::kInstanceExp);
  std::memcpy(&y, &fromMemory.second[4], 4);
  // values[1] is read from the target as 20, and the sum is stored at y's offset 4.
  EXPECT_EQ(y, 21);
  // An error in one initializer becomes the kind of the whole instance.
  EXPECT_EQ(build("Point { q = 1 }").first, vx::kMemberSymbolErrorExp);
  EXPECT_EQ(build("Point { y = missing }").first, vx::kSymbolErrorExp);
}

}  // namespace
