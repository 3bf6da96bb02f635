// The position finders over parsed Vx sources, the caret at '|' marks.
#include <gtest/gtest.h>

#include "editor/finders.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

class Finders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadLibraryOnce()); }
};

const char* const kShapes = R"(enum Color { red, green, blue };
class Shape
{
public:
   int x, y;
   Color color;
   virtual void Draw(int depth);
   void Move(int dx, int dy) { x += dx; y += dy; }
};
class Circle : Shape
{
   int radius;
   Shape inner { color = |blue, |x = 4 };
   Shape other {| };
   void Grow(int by, const char * why) { radius += by; }
   void Use() {| Color c; c = |red; Grow(|1, "x"); Grow(1, "x" |); Move(radius, |y); }
|};
int Sum(int a, int b) { return a + b; }
)";

// Carets of kShapes: 0 |blue, 1 |x = 4, 2 other {|, 3 Use() {|, 4 c = |red,
// 5 Grow(|1, 6 "x" |), 7 Move(radius, |y), 8 |} of Circle.
TEST_F(Finders, ContextFinderResults) {
  ParsedSource src(kShapes);
  ASSERT_NE(src.ast(), nullptr);
  struct Case {
    int caret;
    const char* destType;     // printed destination type of the context expression; nullptr: no expression
    bool temporary;
    const char* memberClass;  // ctxMemberClass, "" none
    const char* identifier;   // the identifier found, "" none
    int argIndex;
  };
  const Case cases[] = {
      {0, "Color", true, "", "blue", -1},  // a member's value: a temporary typed like the member
      {1, "int", true, "Shape", "", -1},   // on the next member's name: the member class
      {2, "int", true, "Shape", "", -1},   // right after the brace: the first positional member
      {3, nullptr, false, "", "", -1},     // in the block, no expression
      {4, "Color", false, "", "", -1},     // x = |value: the right operand, typed like x
      {5, "int", false, "", "", 0},        // an argument
      {6, nullptr, false, "", "", 2},      // past the last argument: the count is the argument count
      {7, "int", false, "", "y", 1},
      {8, nullptr, false, "Circle", "", -1},  // in the class body between members
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    const Caret at = src.caret(static_cast<std::size_t>(c.caret));
    const vx::Identifier* id = FindCtxTree(src.ast(), at.line, at.charPos);
    const FindCtxState& s = FindCtxResults();
    if (c.destType) {
      ASSERT_NE(s.ctxExpression, nullptr);
      EXPECT_EQ(PrintTypeText(s.ctxExpression->destType, false, false), c.destType);
      EXPECT_EQ(s.ctxExpressionIsTemporary, c.temporary);
    } else {
      EXPECT_TRUE(!s.ctxExpression || !s.ctxExpression->destType);
    }
    EXPECT_EQ(s.ctxMemberClass ? s.ctxMemberClass->name : "", c.memberClass);
    EXPECT_EQ(id ? id->string : "", c.identifier);
    EXPECT_EQ(s.ctxArgIndex, c.argIndex);
  }
  FindCtx_Terminate();
  EXPECT_EQ(FindCtxResults().ctxExpression, nullptr);
}

TEST_F(Finders, FunctionBodyBoundsAreOutsideTheBody) {
  ParsedSource src("int Sum(int a, int b) |{ return |a + b; }|\n");
  const Caret start = src.caret(0), inside = src.caret(1), end = src.caret(2);
  const vx::Identifier* id = FindCtxTree(src.ast(), start.line, start.charPos);
  EXPECT_EQ(id, nullptr);
  EXPECT_EQ(FindCtxResults().ctxExpression, nullptr);
  id = FindCtxTree(src.ast(), inside.line, inside.charPos);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->string, "a");
  EXPECT_EQ(FindCtxTree(src.ast(), end.line, end.charPos), nullptr);
  EXPECT_EQ(FindCtxResults().ctxExpression, nullptr);
}

TEST_F(Finders, ExpressionFinder) {
  ParsedSource src(R"(class Shape { int x; Shape next; Shape * link; };
void F(Shape s, int y)
{
   s.x|;
   s.ne|xt;
   s.link->x|;
   s.link->|x;
   s.link->x + y|;
   s.link->x + |y;
   y + |y;
   y +| y;
}
)");
  struct Case {
    int caret;
    int kind;  // expression kind found, -1 none
    const char* member;
  };
  const Case cases[] = {
      {0, vx::kMemberExp, "x"},     // right after a.b: the member access
      {1, vx::kMemberExp, "next"},  // inside the member name
      {2, vx::kPointerExp, "x"},    // at the end of ptr->member
      {3, vx::kPointerExp, "x"},    // at the member name's start
      {4, vx::kIdentifierExp, "y"}, // the innermost expression ending at the position
      {5, -1, ""},                  // one before the end
      {6, -1, ""},
      {7, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    const Caret at = src.caret(static_cast<std::size_t>(c.caret));
    const vx::Expression* e = FindExpTree(src.ast(), at.line, at.charPos);
    if (c.kind < 0) {
      EXPECT_TRUE(e == nullptr || e->kind == vx::kIdentifierExp) << (e ? e->kind : -1);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->identifier ? e->identifier->string : "", c.member);
  }
}

TEST_F(Finders, CallFinderReportsTheCallAndTheArgument) {
  ParsedSource src(R"(int Sum(int a, int b) { return a + b; }
int Twice(int v) { return v + v; }
int Print(const char * format, ...) { return 0; }
int None() { return 0; }
class Shape { int x; const char * text; };
void F()
{
   Sum|(1, |2);
   Sum(1, 2)|;
   Sum(|1,  |2);
   Sum(Twice(|3), 4);
   Sum(Twice(3)|, 4);
   Print("%d %d", 1, |2);
   Sum(1, 2, |3);
   Sum(1, 2 |);
   Shape s { x = 1, text = |"t" };
}
)");
  struct Case {
    int caret;
    const char* function;  // name of the function type found, "" none
    int argIndex;
    const char* memberName;
  };
  const Case cases[] = {
      {0, "Sum", -1, ""},   // at the argument range's start
      {1, "Sum", 1, ""},
      {2, "Sum", -1, ""},   // at or after the end of the argument range
      {3, "Sum", 0, ""},
      {4, "Sum", 1, ""},    // between the comma and the argument
      {5, "Twice", 0, ""},  // the inner call
      {6, "Sum", 0, ""},    // the inner call's range is behind: the outer call
      {7, "Print", 2, ""},  // a variadic parameter keeps the index
      {8, "Sum", -1, ""},   // past the last parameter
      {9, "Sum", 1, ""},    // past the last argument, before the range's end: the last argument
      {10, "", -1, "text"},  // an instance member's value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    const Caret at = src.caret(static_cast<std::size_t>(c.caret));
    FindParamsTree(src.ast(), at.line, at.charPos);
    const FindParamsState& s = FindParamsResults();
    if (*c.function) {
      ASSERT_NE(s.tipFoundFunction, nullptr);
      EXPECT_EQ(s.tipFoundFunction->name, c.function);
      EXPECT_EQ(s.tipFoundMemberType, nullptr);
    } else {
      EXPECT_EQ(s.tipFoundFunction, nullptr);
      ASSERT_NE(s.tipFoundMemberType, nullptr);
      EXPECT_EQ(PrintTypeText(s.tipFoundMemberType, false, false), "const char *");
    }
    EXPECT_EQ(s.tipFoundArgIndex, c.argIndex);
    EXPECT_EQ(s.tipFoundMemberName, c.memberName);
  }
  FindParams_Terminate();
}

}  // namespace
}  // namespace vide::test
