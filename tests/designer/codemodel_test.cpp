// The code model helpers on real parses: type texts, white space removal,
// location texts, disabled and modified properties, default method bodies.
#include <gtest/gtest.h>

#include "editor/designer/codemodel.h"
#include "vx/core/parser.h"

namespace vide {
namespace {

using vardo::gui::ObjectInfo;

// Sets the name on the node it is given and returns that same node, not a copy. Both array cases
// below therefore share one type named "a", and only the names flag decides whether "a" is
// written.
vx::TypePtr Named(vx::TypePtr t, const char* name) {
  t->name = name;
  return t;
}

TEST(OutputType, WritesDeclarationsAsSource) {
  auto constChar = vx::MakeType(vx::kCharType);
  constChar->constant = true;
  auto uint64 = vx::MakeType(vx::kInt64Type, false);
  auto array = vx::MakeType(vx::kArrayType);
  array->type = vx::MakeType(vx::kIntType);
  array->arraySize = 10;
  auto anyObject = vx::MakeClassType("class");
  // The class name "class" is not written out for these two: classObjectType 3 gives any_object,
  // and the by-reference flag gives typed_object &.
  anyObject->classObjectType = 3;
  auto typedRef = vx::MakeClassType("class");
  typedRef->flags |= vx::kTypeByReference;
  auto constPointer = vx::MakePointer(vx::MakeType(vx::kCharType));
  // Here the pointer node is constant, which puts const after the star. In constChar the
  // pointed-to type is constant, which puts it in front.
  constPointer->constant = true;
  auto button = vx::MakeClassType("gui::Button");
  struct Case {
    vx::TypePtr type;
    bool names;
    const char* text;
  } cases[] = {
      {Named(vx::MakePointer(constChar), "s"), true, "const char * s"},
      {uint64, true, "unsigned __int64"},
      {Named(array, "a"), true, "int a[10]"},
      {Named(array, "a"), false, "int[10]"},
      {anyObject, false, "any_object"},
      {typedRef, false, "typed_object &"},
      {constPointer, false, "char * const"},
      {Named(button, "b"), true, "gui::Button b"},
      {vx::MakeType(vx::kEllipsisType), false, "..."},
      {nullptr, true, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    OutputType(out, c.type.get(), c.names);
    EXPECT_EQ(out, c.text);
    // The written text must also parse again as a type. The null type has no kind to look at, so
    // it is tested first; ellipsis and class types are left out of this second check.
    if (c.type && c.type->kind != vx::kEllipsisType && c.type->kind != vx::kClassType) {
      vx::ParseError error;
      EXPECT_NE(vx::ParseTypeNameText(out, &error), nullptr) << out << ": " << error.message;
    }
  }
}

TEST(DeleteJunkBefore, RemovesTheWhiteSpaceBeforeAPosition) {
  StringEditStream f("{\n   x = 1;");
  // The text holds "{" at 0, the line break at 1, spaces at 2 to 4 and "x" at 5. Removing 1 to 4
  // leaves "x" at 1.
  f.Seek(5);  // at "x"
  DeleteJunkBefore(f, 5, nullptr);
  EXPECT_EQ(f.text(), "{x = 1;");
  EXPECT_EQ(f.Tell(), 1);  // right after "{"

  // With a running position: the stream moves by the difference first, and
  // the running position becomes pos while the stream stands where the white space began.
  StringEditStream g("a;  \n\t b;  c;");
  int running = 0;
  // The stream moves by 7 - 0 to "b", then offsets 2 to 6 are removed and it stands at 2. The
  // running position becomes 7, still counted in the text as it was before the removal.
  DeleteJunkBefore(g, 7, &running);
  EXPECT_EQ(g.text(), "a;b;  c;");
  EXPECT_EQ(g.Tell(), 2);
  EXPECT_EQ(running, 7);
  // 11 is the offset of "c" in the original text. The stream moves by 11 - 7 = 4, from 2 to 6,
  // which is where "c" stands now that five characters are gone. Two more spaces are then removed,
  // leaving it at 4.
  DeleteJunkBefore(g, 11, &running);
  EXPECT_EQ(g.text(), "a;b;c;");
  EXPECT_EQ(g.Tell(), 4);

  // With no white space before the position nothing is removed. When the white space reaches back
  // to the start of the text, the removal ends there.
  StringEditStream none("xy");
  none.Seek(1);
  DeleteJunkBefore(none, 1, nullptr);
  EXPECT_EQ(none.text(), "xy");
  StringEditStream start("   x");
  start.Seek(3);
  DeleteJunkBefore(start, 3, nullptr);
  EXPECT_EQ(start.text(), "x");
}

// Returns a pointer into the tree, or null if it has no class. The AST must outlive the result.
const vx::ClassDefinition* FirstClass(const vx::AST& ast) {
  for (const auto& e : ast.externals)
    if (e->kind == vx::kClassExternal) return e->_class.get();
  return nullptr;
}

TEST(GetLocText, CopiesALocationWithRoomToGrow) {
  std::string source = "class Form : Window\n{\n   bool OnCreate()\n   {\n      return true;\n   }\n}\n";
  auto ast = vx::ParseSource(source);
  const vx::ClassDefinition* cls = FirstClass(*ast);
  ASSERT_NE(cls, nullptr);
  const vx::ClassFunction* f = nullptr;
  for (const auto& d : cls->definitions)
    if (d->kind == vx::kFunctionClassDef) f = d->function.get();
  ASSERT_NE(f, nullptr);
  StringEditStream s(source);
  // The method's text covers four lines. The capacity checked below leaves 3 characters for each
  // line and 8 more, 20 beyond the size. The stream is back at 0 afterwards.
  std::string text = GetLocText(s, 0, f->loc, 8, 3);
  EXPECT_EQ(text, "bool OnCreate()\n   {\n      return true;\n   }");
  EXPECT_GE(text.capacity(), text.size() + 4 * 3 + 8);
  EXPECT_EQ(s.Tell(), 0);
  // After an insertion earlier in the text the running position still finds it.
  StringEditStream moved("// note\n" + source);
  // The inserted line is 8 characters long. A stream at 8 with a running position of 0 expresses
  // that shift, so the locations of the older parse still lead to the same text.
  moved.Seek(8);
  EXPECT_EQ(GetLocText(moved, 0, f->loc, 0, 0), text);
}

// A parsed class with the object nodes a designer would hold for it. The nodes keep plain pointers
// into ast and to cls itself, so a Parsed must stay where it was built. ast is declared first and
// is therefore destroyed last.
struct Parsed {
  std::unique_ptr<vx::AST> ast;
  ObjectInfo cls;
  ObjectInfo* button = nullptr;
  explicit Parsed(const std::string& source) : ast(vx::ParseSource(source)) {
    vardo::gui::RegisterDesignableClasses();
    cls.classObject = &cls;
    cls.name = "Form";
    cls.hasName = true;
    cls.classDefinition = FirstClass(*ast);
    cls.instance = vardo::gui::CreateInstance("Window");
    // The source must contain a class, as classDefinition is used here without a null check.
    // Whatever class a declared instance names, its test instance is a Button, and button ends up
    // pointing to the last one.
    for (const auto& d : cls.classDefinition->definitions) {
      if (d->kind == vx::kDeclarationClassDef && d->decl && d->decl->inst) {
        auto o = std::make_unique<ObjectInfo>();
        o->classObject = &cls;
        o->instantiation = d->decl->inst.get();
        o->instance = vardo::gui::CreateInstance("Button");
        button = o.get();
        cls.instances.push_back(std::move(o));
      }
    }
  }
  // Finds an assignment by its first identifier, in the class's default properties and in the
  // members of its declared instances. The first match in source order wins, so a test's source
  // should not assign the same name twice. Gives null when there is none.
  vx::MemberInit* Init(const char* name) {
    for (const auto& d : cls.classDefinition->definitions) {
      if (d->kind == vx::kDefaultPropertiesClassDef)
        for (const auto& m : d->defProperties)
          if (!m->identifiers.empty() && m->identifiers[0]->string == name) return m.get();
      if (d->kind == vx::kDeclarationClassDef && d->decl && d->decl->inst)
        for (const auto& g : d->decl->inst->members)
          for (const auto& m : g->dataMembers)
            if (!m->identifiers.empty() && m->identifiers[0]->string == name) return m.get();
    }
    return nullptr;
  }
};

TEST(CodeIsPropertyDisabled, OnlyAssignmentsTheParseCouldNotEvaluate) {
  Parsed p(
      "class Form : Window\n{\n   caption = GetTitle(), size = { 200, 100 };\n"
      "   Button ok { position = { 10, 10 }, isDefault = IsDefault() };\n}\n");
  ASSERT_NE(p.button, nullptr);
  // The flag is set by hand, so the expectations rest on notEvaluable alone and not on what the
  // parser makes of GetTitle() or IsDefault().
  p.Init("caption")->notEvaluable = true;
  p.Init("isDefault")->notEvaluable = true;
  EXPECT_TRUE(Code_IsPropertyDisabled(p.cls, "caption"));
  EXPECT_FALSE(Code_IsPropertyDisabled(p.cls, "size"));
  EXPECT_FALSE(Code_IsPropertyDisabled(p.cls, "visible"));  // not assigned at all
  EXPECT_FALSE(Code_IsPropertyDisabled(p.cls, "isDefault"));  // the instance's, not the class's
  EXPECT_TRUE(Code_IsPropertyDisabled(*p.button, "isDefault"));
  EXPECT_FALSE(Code_IsPropertyDisabled(*p.button, "position"));
  EXPECT_FALSE(Code_IsPropertyDisabled(*p.button, "caption"));
}

TEST(CodeIsPropertyModified, ComparesWithTheTestInstanceAndBringsItInLine) {
  ObjectInfo o;
  o.instance = vardo::gui::CreateInstance("Button");
  auto test = vardo::gui::CreateInstance("Button");
  const auto& cls = o.instance->GetClass();
  const auto* caption = cls.FindProperty("caption");
  const auto* size = cls.FindProperty("size");
  EXPECT_FALSE(Code_IsPropertyModified(*test, o, *caption));  // empty caption: not set
  EXPECT_FALSE(Code_IsPropertyModified(*test, o, *size));     // the default
  static_cast<vardo::gui::Button&>(*o.instance).setCaption("OK");
  o.instance->setSize({100, 30});
  // The order of these calls matters: a true answer also copies the value into the test instance,
  // so asking the same question again gives false.
  EXPECT_TRUE(Code_IsPropertyModified(*test, o, *caption));
  EXPECT_EQ(test->caption(), "OK");
  EXPECT_FALSE(Code_IsPropertyModified(*test, o, *caption));  // the test now agrees
  EXPECT_TRUE(Code_IsPropertyModified(*test, o, *size));
  EXPECT_EQ(test->size(), (vardo::gui::Size{100, 30}));
  // A node without an instance has no value to compare and counts as not modified.
  ObjectInfo empty;
  EXPECT_FALSE(Code_IsPropertyModified(*test, empty, *caption));
}

TEST(CodeFixProperty, GoesToTheClassDesigner) {
  vardo::gui::RegisterDesignableClasses();
  vardo::gui::Button b;
  b.setChecked(true);
  // The call changes the button itself: checked goes from true to false. With a null instance, as
  // in the last line, the answer is false.
  EXPECT_TRUE(Code_FixProperty(*b.GetClass().FindProperty("isCheckbox"), &b));
  EXPECT_FALSE(b.checked());
  EXPECT_FALSE(Code_FixProperty(*b.GetClass().FindProperty("caption"), nullptr));
}

// The method type "R (params)" with named parameters.
vx::TypePtr MethodType(vx::TypePtr ret, std::vector<std::pair<vx::TypeKind, const char*>> params) {
  auto f = vx::MakeType(vx::kFunctionType);
  f->type = std::move(ret);
  for (auto& [k, n] : params) {
    auto p = vx::MakeType(k);
    p->name = n;
    f->params.push_back(p);
  }
  return f;
}

TEST(CodeIsFunctionEmpty, DefaultBodiesAndMereBaseCalls) {
  // One body, the method type it is judged against, whether a base method exists to be called, and
  // the expected answer.
  struct Case {
    const char* body;
    bool base;
    vx::TypePtr type;
    bool empty;
  };
  // Both lambdas build new type nodes on each call, so the cases share none.
  auto boolean = [] { return vx::MakeClassType("bool"); };
  auto closeType = [&] { return MethodType(boolean(), {{vx::kIntType, "parentClosing"}}); };
  // Without a base method, an empty body is one that does only the default: a bool returns true or
  // 1, an int returns 0, a void method has no statements. With one, it is a single call of the
  // same method on Window, passing this and then the parameters by name. A bool method must return
  // that call and a void one must not.
  const Case cases[] = {
      {"{ return true; }", false, MethodType(boolean(), {}), true},
      {"{ return false; }", false, MethodType(boolean(), {}), false},
      {"{ return 1; }", false, MethodType(boolean(), {}), true},
      {"{ return 0; }", false, MethodType(vx::MakeType(vx::kIntType), {}), true},
      {"{ return 1; }", false, MethodType(vx::MakeType(vx::kIntType), {}), false},
      {"{ }", false, MethodType(vx::MakeType(vx::kVoidType), {}), true},
      {"{ }", false, MethodType(boolean(), {}), false},
      {"{ Beep(); }", false, MethodType(vx::MakeType(vx::kVoidType), {}), false},
      {"{ int a; return true; }", false, MethodType(boolean(), {}), false},
      {"{ return true; return true; }", false, MethodType(boolean(), {}), false},
      // The call the write-back writes for a new method passes the parameters only.
      {"{ return Window::OnClose(parentClosing); }", true, closeType(), false},
      {"{ return Window::OnClose(this, parentClosing); }", true, closeType(), true},
      {"{ return Window::OnClose(this, other); }", true, closeType(), false},
      {"{ return Form::OnClose(this, parentClosing); }", true, closeType(), false},
      {"{ return Window::OnCreate(this, parentClosing); }", true, closeType(), false},
      {"{ return true; }", true, closeType(), false},
      {"{ Window::OnPaint(this); }", true, MethodType(vx::MakeType(vx::kVoidType), {}), true},
      {"{ return Window::OnPaint(this); }", true, MethodType(vx::MakeType(vx::kVoidType), {}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The method is named after the body: one that mentions OnPaint goes into OnPaint, the rest
    // into OnClose. The body calling Window::OnCreate thus sits in OnClose, and the names differ
    // as that case needs.
    std::string name = std::string(c.body).find("OnPaint") != std::string::npos ? "OnPaint" : "OnClose";
    // The source declares bool and one int parameter in each case. The type that decides comes
    // from the MethodInfo: "{ }" is empty for the void type although the source says bool.
    std::string source = "class Form : Window\n{\n   bool " + name + "(int parentClosing) " + c.body + "\n}\n";
    Parsed p(source);
    ASSERT_TRUE(p.ast->errors.empty());
    const vx::ClassFunction* f = nullptr;
    for (const auto& d : p.cls.classDefinition->definitions)
      if (d->kind == vx::kFunctionClassDef) f = d->function.get();
    ASSERT_NE(f, nullptr);
    MethodInfo m{name, c.type, c.base};
    EXPECT_EQ(Code_IsFunctionEmpty(*f, m, p.cls), c.empty);
  }
  // A declaration without a body.
  vx::ClassFunction declared;
  ObjectInfo o;
  o.classObject = &o;
  // A missing body counts as empty only if there is no base method.
  EXPECT_TRUE(Code_IsFunctionEmpty(declared, {"F", MethodType(vx::MakeType(vx::kVoidType), {}), false}, o));
  EXPECT_FALSE(Code_IsFunctionEmpty(declared, {"F", MethodType(vx::MakeType(vx::kVoidType), {}), true}, o));
}

TEST(ReadIntegerOfSize, ReadsThroughTheStorageWidth) {
  // With all bits set, signedness and width show in the result: one byte reads as 255 when
  // unsigned and as -1 when signed.
  const unsigned char ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadIntegerOfSize("byte", 1, ff), 255);
  EXPECT_EQ(ReadIntegerOfSize("char", 1, ff), -1);
  EXPECT_EQ(ReadIntegerOfSize("uint16", 2, ff), 65535);
  EXPECT_EQ(ReadIntegerOfSize("short", 2, ff), -1);
  EXPECT_EQ(ReadIntegerOfSize("uint", 4, ff), 4294967295LL);
  EXPECT_EQ(ReadIntegerOfSize("int", 4, ff), -1);
  // Eight bytes leave no upper bits to keep the value positive, so even the unsigned type compares
  // equal to -1.
  EXPECT_EQ(ReadIntegerOfSize("uint64", 8, ff), -1);
  // No integer is three bytes wide here; the result is 0, whatever the bytes hold.
  EXPECT_EQ(ReadIntegerOfSize("int", 3, ff), 0);
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

TEST(NewObjectName, SmallestFreeNumberAmongLiveInstances) {
  vardo::gui::ObjectInfo cls;
  cls.classObject = &cls;
  auto add = [&](const char* name, bool deleted) {
    auto o = std::make_unique<vardo::gui::ObjectInfo>();
    o->name = name;
    o->hasName = true;
    o->deleted = deleted;
    cls.instances.push_back(std::move(o));
  };
  // Only the first letter is lowered: EditBox becomes editBox, and 1 is free in an empty class.
  EXPECT_EQ(NewObjectName(cls, "EditBox"), "editBox1");
  // The numbers are added out of order. 1 and 2 are taken by live instances, so 3 is the smallest
  // one left.
  add("button2", false);
  add("button1", false);
  add("button3", true);  // deleted: its name is free again
  EXPECT_EQ(NewObjectName(cls, "Button"), "button3");
  // The namespace is dropped before the first letter is lowered.
  EXPECT_EQ(NewObjectName(cls, "gui::Label"), "label1");
}

}  // namespace
}  // namespace vide
