// The designable classes as the designer reflects on them: found by name,
// properties base first with categories and defaults, and every value text
// read back through the Vx parser to the same value.
#include <gtest/gtest.h>

#include "runtime/gui/controls.h"
#include "runtime/gui/designerbase.h"
#include "runtime/gui/designinfo.h"
#include "runtime/gui/valuetext.h"
#include "vx/core/parser.h"

namespace vardo::gui {
namespace {

// Keeps the declaration order, which the base-first check below depends on.
std::vector<std::string> Names(const com::ClassInfo& c) {
  std::vector<std::string> out;
  for (const auto& p : c.properties) out.push_back(p.name);
  return out;
}

TEST(DesignableClasses, FoundByNameWithBasePropertiesFirst) {
  RegisterDesignableClasses();
  for (const char* name : {"Window", "Button", "Label", "EditBox", "Point", "Size"})
    EXPECT_NE(com::FindClass(name), nullptr) << name;
  const com::ClassInfo* button = com::FindClass("Button");
  ASSERT_NE(button, nullptr);
  // Compared by address: a class is described by one shared ClassInfo object, so identity means
  // the same class.
  EXPECT_EQ(button->base, &Window::Class());
  std::vector<std::string> names = Names(*button);
  std::vector<std::string> window = Names(Window::Class());
  // Must stop the test on failure, because std::equal below reads as many entries from names as
  // window holds and has no end check for names.
  ASSERT_GT(names.size(), window.size());
  EXPECT_TRUE(std::equal(window.begin(), window.end(), names.begin()));
  // A property Button adds itself comes after the inherited ones, so the derived part is present
  // too.
  EXPECT_EQ(names.back(), "checked");

  // The designer's lookup ignores letter case and returns the same entry for both spellings; an
  // unknown name gives null.
  EXPECT_EQ(FindDesignClass("editbox"), FindDesignClass("EditBox"));
  EXPECT_EQ(FindDesignClass("Nothing"), nullptr);
  EXPECT_TRUE(FindDesignClass("Label")->IsDerivedFrom(*FindDesignClass("Window")));
  EXPECT_FALSE(FindDesignClass("Window")->IsDerivedFrom(*FindDesignClass("Label")));
}

TEST(DesignableClasses, CategoriesAndInheritedCategories) {
  const DesignClassInfo* edit = FindDesignClass("EditBox");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->FindProperty("caption")->category, "Appearance");  // from Window
  EXPECT_EQ(edit->FindProperty("contents")->category, "Data");
  EXPECT_EQ(edit->FindProperty("background")->form, ValueForm::hexColor);
  std::vector<std::string> cats = edit->Categories();
  // The order matters as well: categories known from Window come first, and Data, where EditBox
  // puts its contents, is last.
  EXPECT_EQ(cats, (std::vector<std::string>{"Appearance", "Layout", "Behavior", "Data"}));
  for (const DesignProperty* p : edit->PropertiesIn("Layout")) EXPECT_EQ(p->category, "Layout");
}

// Creating by name, the object's own class and the designer entry must agree. Unknown class names
// give null, and a null instance gives an empty designer name, so callers can test the result.
TEST(DesignableClasses, InstancesAndDesignerByClass) {
  auto b = CreateInstance("Button");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(&b->GetClass(), &Button::Class());
  EXPECT_EQ(&DesignClassOf(*b), FindDesignClass("Button"));
  EXPECT_EQ(vInstance_GetDesigner(b.get()), "WindowDesigner");
  EXPECT_EQ(vInstance_GetDesigner(nullptr), "");
  EXPECT_EQ(CreateInstance("Unknown"), nullptr);
}

TEST(DesignableClasses, SettersKeepValuesSound) {
  EditBox e;
  // The limit has to be set before the text, since it is setContents that is seen cutting
  // \"abcdef\" down to \"abc\" here.
  e.setMaxLineSize(3);
  e.setContents("abcdef");
  EXPECT_EQ(e.contents(), "abc");
  e.setMaxLineSize(-5);
  EXPECT_EQ(e.maxLineSize(), 0);
  Window w;
  w.setSize({-1, 20});
  // The negative width is raised to 0 on its own; the valid height of 20 is kept.
  EXPECT_EQ(w.size(), (Size{0, 20}));
  w.setBackground(0xFF123456);
  // A colour keeps its low 24 bits, so the leading FF byte is dropped.
  EXPECT_EQ(w.background(), 0x123456u);
}

// Finds the first initializer of the first instance in `source`.
const vx::MemberInit* FirstInit(const vx::AST& ast) {
  for (const auto& ext : ast.externals) {
    // Other top-level declarations have no _class to look into, so they must be skipped before the
    // next loop.
    if (ext->kind != vx::kClassExternal) continue;
    for (const auto& def : ext->_class->definitions) {
      // Passes over members of the class that are not instance declarations; decl and inst are
      // checked before they are followed.
      if (def->kind != vx::kDeclarationClassDef || !def->decl || !def->decl->inst) continue;
      for (const auto& group : def->decl->inst->members)
        if (!group->dataMembers.empty()) return group->dataMembers[0].get();
    }
  }
  return nullptr;
}

// Writes `name = text` into an instance of `cls`, parses it, and sets the
// value read back on a fresh object.
std::optional<com::Json> ReadBack(const std::string& cls, const std::string& name, const std::string& text,
                                  bool* translatable = nullptr) {
  // For Button, caption and \"OK\" this gives a form class holding Button object1 { caption =
  // \"OK\" };, so the text is parsed in the place where the designer's output would stand.
  std::string source = "class Form : Window\n{\n   " + cls + " object1 { " + name + " = " + text + " };\n}\n";
  auto ast = vx::ParseSource(source);
  EXPECT_TRUE(ast->errors.empty()) << source;
  const vx::MemberInit* init = FirstInit(*ast);
  // An empty result means that no initializer was found. Callers also get one when the value
  // cannot be evaluated, which the tests for calls and unknown names rely on.
  if (!init || !init->initializer) return std::nullopt;
  // The class must be registered and have the property, as neither lookup is checked here.
  const com::PropertyInfo* p = FindDesignClass(cls)->cls->FindProperty(name);
  return ValueFromInitializer(*p, *init->initializer, translatable);
}

// Goes from value to object to text, then through the parser to a second object. The text is
// compared literally too, so two errors that cancel each other out in writing and reading would
// still be noticed.
TEST(ValueText, EveryPropertyRoundTripsThroughTheParser) {
  struct Case {
    const char* cls;
    const char* property;
    com::Json value;
    const char* text;
  };
  const Case cases[] = {
      {"Window", "caption", "Main \"form\"\\", R"($"Main \"form\"\\")"},
      {"Window", "background", 0x00FF00, "0x00FF00"},
      {"Window", "borderStyle", "fixed", "fixed"},
      {"Window", "position", com::Json{{"x", -10}, {"y", 20}}, "{ -10, 20 }"},
      {"Window", "size", com::Json{{"w", 640}, {"h", 480}}, "{ 640, 480 }"},
      {"Window", "visible", false, "false"},
      {"Button", "isDefault", true, "true"},
      {"Label", "alignment", "center", "center"},
      {"EditBox", "contents", "tab\there", R"($"tab\there")"},
      {"EditBox", "maxLineSize", 12, "12"},
  };
  for (const Case& c : cases) {
    // Adds the class and property to failure messages, since the rows share the same checks.
    SCOPED_TRACE(std::string(c.cls) + "." + c.property);
    auto object = CreateInstance(c.cls);
    const DesignProperty* p = DesignClassOf(*object).FindProperty(c.property);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(SetPropertyValue(*object, *p->property, c.value));
    auto text = PropertyValueText(*object, *p);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    auto back = ReadBack(c.cls, c.property, *text);
    ASSERT_TRUE(back);
    auto fresh = CreateInstance(c.cls);
    // A fresh object still holds its defaults, so the value compared below must have come from the
    // parsed text and not from the first object.
    ASSERT_TRUE(SetPropertyValue(*fresh, *fresh->GetClass().FindProperty(c.property), *back));
    EXPECT_EQ(GetPropertyValue(*fresh, *fresh->GetClass().FindProperty(c.property)), c.value);
  }
}

// The short third line gets a break of its own as well, so its position is not counted afresh from
// the start of its literal. The parser joins adjacent literals, which is what makes the split
// harmless.
TEST(ValueText, LongStringsWithNewlinesSplitAndJoinAgain) {
  std::string value = "first line\nsecond line that is longer\nthird\nend";
  std::string out;
  WriteEscapedString(out, value);
  // The newline at index 10 stays inside; the one past index 30 closes the literal.
  EXPECT_EQ(out, "first line\\nsecond line that is longer\\n\"\n   \"third\\n\"\n   \"end");
  // Starts as true so that the false expected below proves the flag was written; the literal has
  // no $ in front.
  bool translatable = true;
  auto back = ReadBack("Label", "caption", "\"" + out + "\"", &translatable);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);
  EXPECT_FALSE(translatable);
}

TEST(ValueText, TranslationMarkerAndNonEvaluableValues) {
  bool translatable = false;
  ASSERT_TRUE(ReadBack("Button", "caption", "$\"OK\"", &translatable));
  EXPECT_TRUE(translatable);
  auto b = CreateInstance("Button");
  b->setCaption("OK");
  // Passing false leaves out the $ marker that captions carry by default, as in the round-trip
  // table.
  EXPECT_EQ(*PropertyValueText(*b, *DesignClassOf(*b).FindProperty("caption"), false), "\"OK\"");

  // These four must yield no value: a call, another object's member, a name that is not an
  // alignment, and a braced value with one part that is not constant. A single such part rejects
  // the whole size.
  EXPECT_FALSE(ReadBack("Button", "caption", "GetText()"));
  EXPECT_FALSE(ReadBack("Button", "isDefault", "other.isDefault"));
  EXPECT_FALSE(ReadBack("Label", "alignment", "middle"));
  EXPECT_FALSE(ReadBack("Window", "size", "{ 1, width }"));
  // A braced value may name its members and leave some at their defaults.
  auto size = ReadBack("Window", "size", "Size { h = 5 }");
  ASSERT_TRUE(size);
  // The width left out is Size's own 0, not the 400 that a new Window starts with.
  EXPECT_EQ(*size, (com::Json{{"w", 0}, {"h", 5}}));
}

TEST(ValueText, FloatsShowTheirSuffixOnlyWithADecimalPoint) {
  // A bare PropertyInfo with just its kind set is enough, because the text depends on the kind and
  // the value and no object is involved.
  com::PropertyInfo f;
  f.kind = com::PropertyKind::floating;
  EXPECT_EQ(*ValueText(f, 1.5), "1.5f");
  // A whole number is written without point or suffix, as \"2f\" would not be a number with a
  // decimal point.
  EXPECT_EQ(*ValueText(f, 2.0), "2");
  EXPECT_EQ(*ValueText(f, 0.1), "0.1f");
  com::PropertyInfo e;
  e.kind = com::PropertyKind::enumeration;
  EXPECT_FALSE(ValueText(e, nullptr));  // an unnamed enumeration value writes nothing
}

TEST(ValueText, ControlCharactersReadBackExactly) {
  // Built from two pieces because a hex escape takes in every hex digit that follows: in one
  // literal, \\x01b would be read as a single escape. The written text faces the same trap, with a
  // b right behind the control character.
  std::string value = std::string("a\x01") + "b\rc";
  std::string out;
  WriteEscapedString(out, value);
  auto back = ReadBack("Label", "caption", "$\"" + out + "\"");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);
}

}  // namespace
}  // namespace vardo::gui

namespace vardo::gui {
namespace {

TEST(ValueText, SheetCellTextsAndSubValues) {
  RegisterDesignableClasses();
  auto w = CreateInstance("Window");
  w->setCaption("Main");
  const DesignClassInfo& cls = DesignClassOf(*w);
  // Reads the object's current value at each call and passes the property's form along, which is
  // how background comes out in hex while other numbers need not.
  auto text = [&](const char* name) {
    const DesignProperty* p = cls.FindProperty(name);
    return DisplayText(*p->property, GetPropertyValue(*w, *p->property), p->form);
  };
  EXPECT_EQ(text("caption"), "Main");
  // The sheet shows a size without the braces that the source text has; the caption likewise
  // appears without quotes or marker.
  EXPECT_EQ(text("size"), "400, 300");
  EXPECT_EQ(text("background"), "0xD4D0C8");
  EXPECT_EQ(text("borderStyle"), "sizable");
  EXPECT_EQ(text("visible"), "true");

  const com::PropertyInfo* size = cls.FindProperty("size")->property;
  EXPECT_EQ(*GetSubPropertyValue(*w, *size, "h"), 300);
  // Setting one part must leave the other alone: the width is still 400 after the height changes
  // to 120.
  EXPECT_TRUE(SetSubPropertyValue(*w, *size, "h", 120));
  EXPECT_EQ(w->size(), (Size{400, 120}));
  // An unknown part name is refused, and so is asking a plain text property such as caption for a
  // part.
  EXPECT_FALSE(SetSubPropertyValue(*w, *size, "depth", 1));
  EXPECT_FALSE(GetSubPropertyValue(*w, *cls.FindProperty("caption")->property, "x"));
}

TEST(ValueText, ApplyingParsedInitializersToTheLiveObject) {
  RegisterDesignableClasses();
  auto ast = vx::ParseSource(
      "class Form : Window\n{\n   Button ok { caption = \"OK\", position = { 5, 6 }, isDefault = Check(), "
      "NotifyClicked = OnOk, checked = true };\n}\n");
  // Collects pointers into the syntax tree in source order; ast owns the nodes and has to stay
  // alive while they are used.
  std::vector<vx::MemberInit*> inits;
  for (const auto& ext : ast->externals)
    for (const auto& def : ext->_class->definitions)
      if (def->decl && def->decl->inst)
        for (const auto& g : def->decl->inst->members)
          for (const auto& m : g->dataMembers) inits.push_back(m.get());
  // Guards the fixed indexes used below, where 0 is caption, 2 is isDefault and 3 is
  // NotifyClicked.
  ASSERT_EQ(inits.size(), 5u);
  ObjectInfo o;
  o.instance = CreateInstance("Button");
  // Marks the caption as already known to be untranslated. The applied literal has no $ either, so
  // the entry must still be there at the end.
  o.untranslatedStrings["caption"] = false;
  std::vector<bool> applied;
  for (auto* m : inits) applied.push_back(ApplyMemberInit(o, *m));
  // A refused initializer does not stop the later ones: isDefault and NotifyClicked fail, yet
  // checked is still applied.
  EXPECT_EQ(applied, (std::vector<bool>{true, true, false, false, true}));
  // The cast is valid because the instance was created as a Button above.
  auto& b = static_cast<Button&>(*o.instance);
  EXPECT_EQ(b.caption(), "OK");
  EXPECT_EQ(b.position(), (Point{5, 6}));
  EXPECT_TRUE(b.checked());
  EXPECT_EQ(o.untranslatedStrings.count("caption"), 1u);
  EXPECT_FALSE(inits[0]->notEvaluable);
  EXPECT_TRUE(inits[2]->notEvaluable);   // a call cannot be evaluated at design time
  EXPECT_FALSE(inits[3]->notEvaluable);  // an event assignment is not a property's
}

}  // namespace
}  // namespace vardo::gui
