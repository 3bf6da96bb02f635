// What the completion list offers at marked positions, and the object tree
// the parse builds for designable classes.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/finders.h"
#include "editor/memberlist.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

// Parses short sources that carry marked caret positions and compares the completion rows they
// yield with expected lists. ContextRows is the path the caret tests share: it activates the parse
// result, finds the tree node at the caret, fills the rows from it, sorts them and returns their
// texts. The other tests fill CompletionRows directly, or run VxCodeParser themselves to check the
// object tree and what releasing a result clears. The library must load before each test body
// runs, or the test stops there.
class MemberLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadLibraryOnce()); }
  // The rows for Ctrl+Space at a caret (the word before it as prefix).
  static std::vector<std::string> ContextRows(ParsedSource& src, std::size_t caret, std::string_view word = {},
                                              bool fromTrigger = false) {
    src.parser().Activate(src.result());
    const Caret at = src.caret(caret);
    // The search has to run before the rows are filled: FindCtxResults takes no arguments and
    // hands over what this call found.
    const vx::Identifier* id = FindCtxTree(src.ast(), at.line, at.charPos);
    CompletionRows rows;
    FillContextList(rows, static_cast<const vx::Module*>(src.result().privateModule), FindCtxResults().ctxExpression,
                    fromTrigger, word, id);
    rows.Sort();
    return rows.Texts();
  }
  static bool Has(const std::vector<std::string>& rows, const char* name) {
    return std::find(rows.begin(), rows.end(), name) != rows.end();
  }
};

// The bars are caret marks, numbered from 0 in reading order: inside ok's braces, before left,
// after Button:: and on the blank line below it. StripMarks takes them out for tests that parse
// the text directly.
const char* const kForm = R"(enum Align { left, right, center };
class Button
{
public:
   int width;
   Align align;
   const char * text;
   virtual bool NotifyClicked(int how);
   void Press() { }
private:
   int secret;
};
class Form : Window
{
   Button ok { text = "OK", | };
   Button cancel { align = |left };
   void Layout()
   {
      ok.width = 3;
      Button::|
   }
};
)";

TEST_F(MemberLists, InsideAnInstanceOnlyTheInstanceClassesMembersAreListed) {
  ParsedSource src(kForm);
  const auto rows = ContextRows(src, 0);
  // Press is missing because it is not virtual, while the virtual NotifyClicked can be assigned on
  // an instance. The private member secret is listed too, and the order ignores case.
  EXPECT_EQ(rows, (std::vector<std::string>{"align", "NotifyClicked", "secret", "text", "width"}));
}

TEST_F(MemberLists, AnEnumerationMemberValueListsTheValues) {
  ParsedSource src(kForm);
  const auto rows = ContextRows(src, 1);
  EXPECT_TRUE(Has(rows, "left") && Has(rows, "right") && Has(rows, "center"));
}

TEST_F(MemberLists, AQualifiedNameListsTheClassesMethodsOnly) {
  ParsedSource src(kForm, "unit.vx", 2);
  const auto rows = ContextRows(src, 2);
  EXPECT_EQ(rows, (std::vector<std::string>{"NotifyClicked", "Press"}));
}

TEST_F(MemberLists, ClassMembersComeFromTheBaseChainMostDerivedFirst) {
  ParsedSource src(R"(class A { int a; void Run() { } virtual void Tick(); };
class B : A { int b; void Run() { } };
class C : B { int c; };
)");
  const auto* module = static_cast<const vx::Module*>(src.result().privateModule);
  ASSERT_NE(module, nullptr);
  const vx::ClassSymbol* c = nullptr;
  for (const auto& [name, k] : module->classes)
    if (k->name == "C") c = k.get();
  ASSERT_NE(c, nullptr);
  CompletionRows rows;
  AddClassMembers(rows, c, false);
  rows.Sort();
  // Run is declared in both A and B but gives one row. Data sorts before methods here only because
  // the names happen to fall that way.
  EXPECT_EQ(rows.Texts(), (std::vector<std::string>{"a", "b", "c", "Run", "Tick"}));
  CompletionRows methods;
  AddClassMembers(methods, c, true);
  methods.Sort();
  EXPECT_EQ(methods.Texts(), (std::vector<std::string>{"Run", "Tick"}));
  const auto& r = rows.rows();
  const auto tick = std::find_if(r.begin(), r.end(), [](const CompletionRow& x) { return x.text == "Tick"; });
  // Tick is declared virtual in A, so it carries the event icon although it is reached through C.
  EXPECT_EQ(tick->icon, CodeObjectType::typeEvent);
}

TEST_F(MemberLists, RowMatchingIsByPrefix) {
  CompletionRows rows;
  for (const char* t : {"Abs", "Absolute", "abc", "Max"}) rows.Add(t, CodeObjectType::typeMethod);
  rows.Add("Abs", CodeObjectType::typeData);  // listed once
  EXPECT_EQ(rows.size(), 4u);
  rows.Sort();
  EXPECT_EQ(rows.Texts(), (std::vector<std::string>{"abc", "Abs", "Absolute", "Max"}));
  // The sorted rows are abc, Abs, Absolute, Max at 0 to 3. The search respects case, so abc is
  // passed over. The second argument is the row to continue after: 1 gives 2, and 2 gives -1
  // because the search does not wrap.
  EXPECT_EQ(rows.FindSubString("Ab"), 1);
  EXPECT_EQ(rows.FindSubString("Ab", 1), 2);
  EXPECT_EQ(rows.FindSubString("Ab", 2), -1);
  EXPECT_EQ(rows.FindSubString("MAX"), -1);
  EXPECT_EQ(rows.FindSubStringi("MAX"), 3);
}

TEST_F(MemberLists, TheObjectTreeHoldsDesignableClassesAndTheirInstances) {
  struct Case {
    const char* fileName;
    std::size_t classes;
  };
  // A source named map.vx, in whatever case, gets no object tree, though its text is the same.
  for (const Case c : {Case{"form.vx", 1}, Case{"Map.vx", 0}, Case{"map.VX", 0}}) {
    SCOPED_TRACE(c.fileName);
    VxCodeParser parser(compilerLibrary());
    parser.SetDesignableTest([](std::string_view name) { return name == "Window" || name == "Button"; });
    auto r = parser.Parse(nullptr, c.fileName, StripMarks(kForm).text);
    ASSERT_EQ(r->classes.size(), c.classes);
    if (c.classes) {
      const ObjectInfo& form = *r->classes[0];
      EXPECT_EQ(form.name, "Form");
      EXPECT_EQ(form.classObject, &form);
      ASSERT_EQ(form.instances.size(), 2u);
      EXPECT_EQ(form.instances[0]->name, "ok");
      EXPECT_EQ(form.instances[1]->name, "cancel");
      EXPECT_EQ(form.instances[1]->classObject, &form);
      // Lines count from 1, and ok is declared on the fifteenth line of kForm.
      EXPECT_EQ(form.instances[0]->range.start.line, 15);
    }
    // A second parse frees the first one's objects and makes one new set.
    r = parser.Parse(std::move(r), c.fileName, StripMarks(kForm).text);
    EXPECT_EQ(r->classes.size(), c.classes);
    parser.Release(std::move(r));
  }
}

TEST_F(MemberLists, ParseResultsAreFreedAndTheLibraryScopeCleared) {
  auto parser = std::make_unique<VxCodeParser>(compilerLibrary());
  auto r = parser->Parse(nullptr, "a.vx", "int x;\n");
  ASSERT_NE(r->ast, nullptr);
  ASSERT_NE(r->globalContext, nullptr);
  EXPECT_EQ(compilerLibrary().core().GetGlobalContext(), static_cast<VxContext*>(r->globalContext));
  parser->Release(std::move(r));
  // The library outlives the parser's result, so a pointer left here would lead to a freed
  // context.
  EXPECT_EQ(compilerLibrary().core().GetGlobalContext(), nullptr);
  EXPECT_EQ(compilerLibrary().core().GetPrivateModule(), nullptr);
}

}  // namespace
}  // namespace vide::test
