/*
 * Checks what the passes make of a parsed source: the class table, struct layout, scopes,
 * expression types and type matching. Unit owns a module, a global context and the lists of
 * defines and imports, points the library's shared state at them, then parses and runs the passes,
 * so a test starts from a finished tree. That state is global: the latest Unit is the one in
 * force, and its destructor clears the pointers. Lookups and type parsing by a test must therefore
 * happen while its Unit is alive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace {

// An unreadable fixture gives an empty string, so the failure shows up later, in the checks on the
// module or the tree.
std::string ReadFixture(const std::string& name) {
  std::ifstream f(std::string(VARDO_TEST_FIXTURES) + "/vx/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One unit parsed with the passes, the way the editor's parse runs them.
class Unit {
 public:
  // The order matters. The state must point at this Unit's own tables before aliases are added and
  // text is parsed, and the scanner is reset after the new input is set. With the default of 64
  // bits a pointer takes 8 bytes, which the layout tests rely on.
  explicit Unit(const std::string& source, int bits = 64) {
    vx::LibraryState& st = vx::State();
    st.privateModule = &module_;
    st.globalContext = &global_;
    st.topContext = &global_;
    st.currentContext = &global_;
    st.thisClass = nullptr;
    st.defines = &defines_;
    st.imports = &imports_;
    st.currentNameSpace.clear();
    vx::SetTargetBits(bits);
    // The aliases the editor adds before each parse.
    for (auto [alias, text] : {std::pair{"uint", "unsigned int"}, {"uint64", "unsigned int64"}, {"byte", "unsigned char"}}) {
      auto s = std::make_unique<vx::Symbol>();
      s->string = alias;
      s->type = vx::ProcessTypeString(text, false);
      global_.AddType(std::move(s));
    }
    st.input = source;
    vx::resetScanner();
    ok_ = vx::ParseVx();
    // ast_ takes ownership of the tree the parser built. SetAST(nullptr) below then drops the
    // library's pointer to it, so the tree has a single owner.
    ast_.reset(vx::GetAST());
    vx::CheckDataRedefinitions();
    vx::RunPasses(ast_.get(), &module_);
    vx::SetAST(nullptr);
  }
  // This body runs before the members are destroyed, so the shared state never points at a table
  // that is already gone.
  ~Unit() {
    vx::LibraryState& st = vx::State();
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
    st.thisClass = nullptr;
    st.defines = nullptr;
    st.imports = nullptr;
  }
  vx::AST& ast() { return *ast_; }
  vx::Module& module() { return module_; }
  vx::Context& global() { return global_; }
  vx::DefineList& defines() { return defines_; }
  vx::ImportList& imports() { return imports_; }
  bool ok() const { return ok_; }

 private:
  // Destruction runs in reverse order of declaration: the tree goes first, while the context and
  // the module it was analysed against still exist.
  vx::Module module_;
  vx::Context global_;
  vx::DefineList defines_;
  vx::ImportList imports_;
  std::unique_ptr<vx::AST> ast_;
  bool ok_ = false;
};

std::string Names(const std::vector<const vx::MemberSymbol*>& members) {
  std::string s;
  for (auto* m : members) s += (s.empty() ? "" : " ") + m->name;
  return s;
}

// A second "namespace x;" replaces the first rather than nesting in it, so Socket is net::Socket
// and not gui::net::Socket. FindClass accepts a full name, a bare name or a name with its
// namespace; a leading "::" asks for the global namespace, which has no Button.
TEST(VxSemantics, ClassTableByFullNameWithBases) {
  Unit u("namespace gui;\nclass Control { int x; virtual void OnRedraw(Surface s); }\n"
         "class Button : Control { property char * text { set { } get { return null; } } bool pressed; }\n"
         "namespace net;\nclass Socket { }\n");
  ASSERT_TRUE(u.ok());
  vx::ClassSymbol* button = u.module().FindClass("gui::Button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->name, "Button");
  EXPECT_EQ(button->nameSpace, "gui");
  ASSERT_NE(button->base, nullptr);
  EXPECT_EQ(button->base->fullName, "gui::Control");
  EXPECT_EQ(u.module().FindClass("Socket")->fullName, "net::Socket");
  EXPECT_EQ(u.module().FindClass("Button", "gui"), button);
  EXPECT_EQ(u.module().FindClass("::Button"), nullptr);
  // Members with bases, the class's own first.
  EXPECT_EQ(Names(vx::ClassMembers(button, false)), "text pressed x OnRedraw");
  // With true, the data and property members drop out and the inherited method remains.
  EXPECT_EQ(Names(vx::ClassMembers(button, true)), "OnRedraw");
  const vx::MemberSymbol* redraw = button->FindMember("OnRedraw", vx::kMethodSymbol);
  ASSERT_NE(redraw, nullptr);
  EXPECT_TRUE(redraw->isVirtual);
  // The type string leaves out the method's name but keeps the names of its parameters.
  EXPECT_EQ(redraw->typeString, "void (Surface s)");
  const vx::MemberSymbol* text = button->FindMember("text", vx::kPropertySymbol);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->hasSet && text->hasGet && !text->hasIsSet);
  EXPECT_EQ(text->typeString, "char *");
}

// A names B before B is declared, and B then names A. A walk over the bases would never end if
// both links stayed; the test accepts either one being cut.
TEST(VxSemantics, ACycleOfBasesIsCut) {
  Unit u("class A : B { int a; }\nclass B : A { int b; }\n");
  vx::ClassSymbol* a = u.module().FindClass("A");
  vx::ClassSymbol* b = u.module().FindClass("B");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->base == nullptr || b->base == nullptr);
  EXPECT_FALSE(vx::ClassMembers(a, false).empty());
}

TEST(VxSemantics, StructLayoutAndOffsets) {
  Unit u(ReadFixture("shapes.vx"));
  ASSERT_TRUE(u.ok());
  vx::ClassSymbol* point = u.module().FindClass("geometry::Point");
  vx::ClassSymbol* rect = u.module().FindClass("geometry::Rect");
  ASSERT_TRUE(point && rect);
  EXPECT_EQ(point->kind, vx::kStructClass);
  EXPECT_EQ(point->structSize, 8);
  // Starts at a value that is neither a real offset nor the -1 used for "not found", so a call
  // that leaves it unwritten can't pass.
  int offset = -2;
  // Rect: Point (8) + w 4 + h 4 + name[6] + pad 2 + area 8 = 32.
  EXPECT_NE(vx::FindMemberAndOffset(rect, "w", &offset), nullptr);
  EXPECT_EQ(offset, 8);
  vx::FindMemberAndOffset(rect, "name", &offset);
  EXPECT_EQ(offset, 16);
  // name fills bytes 16 to 21, and area needs 8-byte alignment, so it moves from 22 to 24.
  vx::FindMemberAndOffset(rect, "area", &offset);
  EXPECT_EQ(offset, 24);
  // An inherited member counts from the start of the derived object: Point lies at 0 and its y at
  // 4.
  vx::FindMemberAndOffset(rect, "y", &offset);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(rect->structSize, 32);
  EXPECT_EQ(vx::FindMemberAndOffset(rect, "nothing", &offset), nullptr);
  // A failed lookup still writes the offset, replacing the 4 left by the call before.
  EXPECT_EQ(offset, -1);
  vx::ClassSymbol* color = u.module().FindClass("geometry::Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->kind, vx::kEnumClass);
  ASSERT_EQ(color->enumValues.size(), 3u);
  EXPECT_EQ(color->enumValues[2].name, "blue");
  EXPECT_EQ(color->enumValues[2].value, 6);
  // A normal class holds objects by reference: a pointer in each bit depth.
  vx::ClassSymbol* shape = u.module().FindClass("geometry::Shape");
  vx::FindMemberAndOffset(shape, "color", &offset);
  EXPECT_EQ(offset, 8);
}

// The two kinds of define end up in different places: a #define becomes a symbol in the global
// context with its value as text, while "define appTitle = ..." goes into the list of defines with
// its quotes kept.
TEST(VxSemantics, GlobalContextDefinesAndImports) {
  Unit u(ReadFixture("form.vx"));
  ASSERT_TRUE(u.ok());
  EXPECT_NE(u.global().FindSymbolHere("form1"), nullptr);
  const vx::Symbol* gap = u.global().FindSymbolHere("BORDER_GAP");
  ASSERT_NE(gap, nullptr);
  EXPECT_TRUE(gap->isDefine);
  EXPECT_EQ(gap->defineValue, "8");
  EXPECT_NE(u.global().FindTypeHere("Form1"), nullptr);
  ASSERT_EQ(u.imports().size(), 2u);
  EXPECT_EQ(u.imports()[0].name, "vardo");
  EXPECT_EQ(u.imports()[1].importType, vx::kStaticImport);
  EXPECT_EQ(u.imports()[1].importAccess, 1);
  ASSERT_EQ(u.defines().size(), 1u);
  EXPECT_EQ(u.defines()[0].name, "appTitle");
  EXPECT_EQ(u.defines()[0].value, "\"Sample\"");
}

TEST(VxSemantics, ScopeAtAPosition) {
  Unit u(ReadFixture("form.vx"));
  vx::ClassSymbol* thisClass = nullptr;
  // Inside OnCreate, after "int local = 3;".
  vx::Context* ctx = vx::FindContextAt(&u.ast(), 46, 7, &thisClass);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(thisClass, u.module().FindClass("Form1"));
  std::vector<std::string> names;
  // The symbols come innermost scope first, so a local leads the list and the globals follow
  // further on.
  for (const vx::Symbol* s : vx::VisibleSymbols(ctx)) names.push_back(s->string);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "local");
  EXPECT_NE(std::find(names.begin(), names.end(), "form1"), names.end());
  // In NotifyClicked: its parameters are visible; this-class is the instance's class.
  ctx = vx::FindContextAt(&u.ast(), 21, 10, &thisClass);
  ASSERT_NE(ctx, nullptr);
  names.clear();
  for (const vx::Symbol* s : vx::VisibleSymbols(ctx)) names.push_back(s->string);
  EXPECT_NE(std::find(names.begin(), names.end(), "mods"), names.end());
  // A scope sees outward, never sideways: the local of OnCreate must not appear in another
  // method's body.
  EXPECT_EQ(std::find(names.begin(), names.end(), "local"), names.end());
  // The start or the end of a body is outside it (strict test).
  ctx = vx::FindContextAt(&u.ast(), 43, 4, &thisClass);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->FindSymbol("local"), nullptr);
  // A property's setter sees "value".
  ctx = vx::FindContextAt(&u.ast(), 35, 15, &thisClass);
  ASSERT_NE(ctx, nullptr);
  EXPECT_NE(ctx->FindSymbol("value"), nullptr);
}

// expType is what an expression is, and destType what its surroundings expect. Both are kept side
// by side: local stays an int although the assignment wants an unsigned int64.
TEST(VxSemantics, ExpressionsInBodiesAreTypedWithTheirDestinations) {
  Unit u(ReadFixture("form.vx"));
  const vx::ClassDefinition& form = *u.ast().externals[4]->_class;
  // "shown += local;" in OnCreate: the right side expects the type of shown.
  const vx::Statement& body = *form.definitions.back()->function->body;
  const vx::Expression& assign = *body.statements[0]->expressions[0];
  ASSERT_TRUE(assign.exp1 && assign.exp1->expType);
  EXPECT_EQ(vx::PrintType(assign.exp1->expType.get(), false, false), "unsigned int64");
  ASSERT_TRUE(assign.exp2->destType);
  EXPECT_EQ(vx::PrintType(assign.exp2->destType.get(), false, false), "unsigned int64");
  EXPECT_EQ(vx::PrintType(assign.exp2->expType.get(), false, false), "int");
  // A call's arguments expect the parameters' types.
  Unit v("void Take(char * s, double d);\nvoid f() { Take(\"x\", 1); }\n");
  const vx::Statement& fb = *v.ast().externals[1]->function->body;
  const vx::Expression& call = *fb.statements[0]->expressions[0];
  ASSERT_EQ(call.kind, vx::kCallExp);
  EXPECT_EQ(vx::PrintType(call.exp->expType.get(), true, false), "void Take(char * s, double d)");
  // Asking PrintType for the name gives "double d", so the destination type carries the
  // parameter's name along.
  EXPECT_EQ(vx::PrintType(call.list[1]->destType.get(), true, false), "double d");
}

TEST(VxSemantics, RedefinedGlobalsAreReported) {
  Unit u("int a;\nint b, a;\nextern int c;\nextern int c;\n");
  ASSERT_EQ(u.ast().errors.size(), 1u);
  EXPECT_EQ(u.ast().errors[0].message, "redefinition of a");
  EXPECT_EQ(u.ast().errors[0].loc.start.line, 2);
}

// Order is base first, the opposite of ClassMembers. hidden is skipped as private and M as a
// method, while a property counts like data, so three positional values would go to a, b and c.
// Passing null starts the walk and null ends it.
TEST(VxSemantics, PositionalValuesGoToTheNextPublicMember) {
  Unit u("class Base { int a; private: int hidden; public: void M(); property int b { set { } } }\n"
         "class Derived : Base { char c; }\n");
  vx::ClassSymbol* d = u.module().FindClass("Derived");
  ASSERT_NE(d, nullptr);
  std::string order;
  for (const vx::MemberSymbol* m = vx::FindNextMember(d, nullptr); m; m = vx::FindNextMember(d, m)) order += m->name + " ";
  EXPECT_EQ(order, "a b c ");
}

// The two types are declared outside the block and so outlive the Unit. Printing them afterwards
// must work from what the type itself holds, namespace included, and not reach into a freed class
// or member.
TEST(VxSemantics, ATypeKeptAcrossParsesPrintsWithoutItsClassRecords) {
  vx::TypePtr method, object;
  {
    Unit u("namespace ui;\nclass W { int Add(int a, int b); }\nW w;\n");
    // A bare expression is resolved from the current scope, so the scope is set explicitly to the
    // one that declares w.
    vx::State().currentContext = &u.global();
    auto e = vx::ParseExpressionString("w.Add");
    vx::ProcessExpressionType(e.get());
    method = e->expType;
    auto o = vx::ParseExpressionString("w");
    vx::ProcessExpressionType(o.get());
    object = o->expType;
  }  // the module, its classes and members are gone
  ASSERT_TRUE(method && object);
  EXPECT_EQ(vx::PrintType(method.get(), true, false), "int Add(int a, int b)");
  EXPECT_EQ(vx::PrintType(object.get(), false, true), "ui::W");
  EXPECT_EQ(vx::PrintType(object.get(), false, false), "W");
}

// Freeing a tree also frees the scopes of its bodies. If the current or top context is one of
// them, it must go back to the global context, or the next lookup would follow a dangling pointer.
TEST(VxSemantics, FreeingATreeLeavesNoScopeOfItInForce) {
  Unit u("void f() { int x; }\n");
  vx::ClassSymbol* thisClass = nullptr;
  // Column 16 is the x inside the braces, so the lookup yields the scope of the body.
  vx::State().currentContext = vx::FindContextAt(&u.ast(), 1, 16, &thisClass);
  ASSERT_NE(vx::State().currentContext, &u.global());
  auto* other = vx::ParseSource("void g() { int y; }").release();
  vx::FreeASTTree(other);  // another tree: nothing changes
  EXPECT_NE(vx::State().currentContext, &u.global());
  other = vx::ParseSource("void g() { int y; }").release();
  vx::RunPasses(other, &u.module());
  vx::State().currentContext = vx::FindContextAt(other, 1, 16, &thisClass);
  vx::State().topContext = vx::State().currentContext;
  // Without this check the comparisons at the end would pass even if the scope had never been
  // changed.
  ASSERT_NE(vx::State().currentContext, &u.global());
  vx::FreeASTTree(other);
  EXPECT_EQ(vx::State().currentContext, &u.global());
  EXPECT_EQ(vx::State().topContext, &u.global());
}

// The Unit supplies the classes and the enum that the type strings name, so it has to live through
// the loop. Matching is directional, from source to destination: a Button fits a Control but not
// the reverse. Enums and integers fit both ways, and an array fits a pointer to its element type.
TEST(VxSemantics, TypeMatching) {
  Unit u("class Control { }\nclass Button : Control { }\nenum Align { left, right };\n");
  struct Case {
    const char* source;
    const char* dest;
    bool match;
  } cases[] = {
      {"int", "double", true},          {"char *", "const char *", true}, {"char *", "void *", true},
      {"int *", "char *", false},       {"Button", "Control", true},      {"Control", "Button", false},
      {"Button", "any_object", true},   {"int", "Align", true},           {"Align", "int", true},
      {"char *", "int", false},         {"int[4]", "int *", true},
  };
  for (const Case& c : cases) {
    vx::TypePtr a = vx::ProcessTypeString(c.source, false), b = vx::ProcessTypeString(c.dest, false);
    ASSERT_TRUE(a && b) << c.source << " " << c.dest;
    EXPECT_EQ(vx::MatchTypes(a.get(), b.get()), c.match) << c.source << " -> " << c.dest;
  }
}

// ProcessExpressionType annotates the tree in place: a member access gets both its type and the
// sort of member it found. In "w.n + 1" the root is the addition, so the access is its exp1.
TEST(VxSemantics, MemberTypesOfMethodsAreMethodTypes) {
  Unit u("class W { int Add(int a, int b); int n; }\nW w;\n");
  vx::State().currentContext = &u.global();
  auto e = vx::ParseExpressionString("w.Add");
  ASSERT_TRUE(e);
  vx::ProcessExpressionType(e.get());
  ASSERT_TRUE(e->expType);
  EXPECT_EQ(e->expType->kind, vx::kMethodType);
  EXPECT_EQ(e->memberType, vx::kMemberMethod);
  EXPECT_EQ(vx::PrintType(e->expType.get(), true, false), "int Add(int a, int b)");
  auto n = vx::ParseExpressionString("w.n + 1");
  vx::ProcessExpressionType(n.get());
  EXPECT_EQ(n->exp1->memberType, vx::kMemberData);
  EXPECT_EQ(vx::PrintType(n->expType.get(), false, false), "int");
}

}  // namespace
