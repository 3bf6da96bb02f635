// The form-code parse: a file's designable classes and their objects, each
// with a live instance on which the code's assignments are applied.
#include <gtest/gtest.h>

#include "editor/designer/codemodel.h"
#include "runtime/gui/controls.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

namespace gui = vardo::gui;

const char* const kForm = R"(import "vardo"
class Form1 : Window
{
   caption = "Main";
   size = { 320, 200 };
   OnCreate = Start;

   Button ok { caption = $"OK", position = { 10, 20 } };
   Label hint { "Hint", 0xFF0000 };
   Button copy { caption = ok.caption, isDefault = true };
   Label { caption = Compute() };

   bool Start() { return true; }
   const char * Compute() { return "x"; }
}
class Plain : Thing { }
class Dialog : Form1 { }
)";

class FormParse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadLibraryOnce());
    gui::RegisterDesignableClasses();
    parser.SetDesignableTest(VxCodeParser::RuntimeClassIsDesignable);
  }
  void TearDown() override { parser.Release(std::move(result)); }
  const ParseResult& Parse(std::string_view text, const char* file = "form.vx", const ParseSettings& s = {}) {
    result = parser.Parse(std::move(result), file, text, s);
    return *result;
  }
  VxCodeParser parser{compilerLibrary()};
  std::unique_ptr<ParseResult> result;
};

TEST_F(FormParse, DesignableClassesBecomeObjectsWithTheirCodeApplied) {
  const ParseResult& r = Parse(kForm);
  // Plain's base has no designer; Dialog is designed like its base's base.
  ASSERT_EQ(r.classes.size(), 2u);
  const ObjectInfo& form = *r.classes[0];
  EXPECT_EQ(form.name, "Form1");
  EXPECT_TRUE(form.isClass());
  ASSERT_NE(form.instance, nullptr);
  EXPECT_EQ(form.instance->GetClass().name, "Window");
  EXPECT_EQ(form.instance->caption(), "Main");
  EXPECT_EQ(form.instance->size(), (gui::Size{320, 200}));
  EXPECT_EQ(form.untranslatedStrings.count("caption"), 1u);  // read without "$"
  EXPECT_EQ(form.range.start.line, 2);
  EXPECT_EQ(r.classes[1]->name, "Dialog");
  EXPECT_EQ(r.classes[1]->instance->GetClass().name, "Window");

  ASSERT_EQ(form.instances.size(), 4u);
  const ObjectInfo& ok = *form.instances[0];
  EXPECT_EQ(ok.name, "ok");
  EXPECT_EQ(ok.classObject, &form);
  EXPECT_EQ(ok.instance->caption(), "OK");
  EXPECT_EQ(ok.instance->position(), (gui::Point{10, 20}));
  EXPECT_EQ(ok.instance->master, form.instance.get());
  EXPECT_EQ(ok.untranslatedStrings.count("caption"), 0u);
  EXPECT_EQ(ok.range.start.line, 8);
  ASSERT_NE(ok.instantiation, nullptr);
  EXPECT_EQ(ok.instantiation->object, &ok);
  EXPECT_EQ(ok.readValues.at("caption"), "OK");

  // Positional values go to the properties in registration order.
  const ObjectInfo& hint = *form.instances[1];
  EXPECT_EQ(hint.instance->caption(), "Hint");
  EXPECT_EQ(hint.instance->background(), 0xFF0000u);
  // Another object's property is copied at design time.
  const ObjectInfo& copy = *form.instances[2];
  EXPECT_EQ(copy.instance->caption(), "OK");
  EXPECT_TRUE(dynamic_cast<gui::Button&>(*copy.instance).isDefault());
  // A value only the running program knows: the sheet shows it disabled.
  const ObjectInfo& unnamed = *form.instances[3];
  EXPECT_FALSE(unnamed.hasName);
  EXPECT_TRUE(Code_IsPropertyDisabled(unnamed, "caption"));
  EXPECT_FALSE(Code_IsPropertyDisabled(ok, "caption"));
  EXPECT_FALSE(Code_IsPropertyDisabled(ok, "size"));

  // The event assigned one of the class's functions is attached to it.
  const vx::ClassFunction* start = nullptr;
  for (const auto& d : form.classDefinition->definitions)
    if (d->kind == vx::kFunctionClassDef && d->function && d->function->declarator &&
        vx::GetDeclId(d->function->declarator.get())->string == "Start")
      start = d->function.get();
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->attached.size(), 1u);
  EXPECT_EQ(static_cast<const gui::DesignMethod*>(start->attached[0])->name, "OnCreate");
}

TEST_F(FormParse, ParsingAgainMakesOneNewSetAndNoFormFilesNone) {
  Parse(kForm);
  const ParseResult& again = Parse(kForm);
  EXPECT_EQ(again.classes.size(), 2u);
  EXPECT_EQ(again.classes[0]->instances.size(), 4u);
  struct Case {
    const char* file;
    const char* text;
    std::size_t classes;
  } cases[] = {{"map.VX", kForm, 0},                                   // the runtime's own core sources
               {"form.vx", "class Plain : Thing { Button b { }; }\n", 0},  // base without a designer
               {"form.vx", "class Form1 : Window { Thing t { }; }\n", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParseResult& r = Parse(c.text, c.file);
    ASSERT_EQ(r.classes.size(), c.classes);
    if (c.classes) {
      EXPECT_TRUE(r.classes[0]->instances.empty());  // Thing has no designer
    }
  }
}

TEST_F(FormParse, TheRuntimeClassesAreKnownAndTheWorkspaceSetsTheBits) {
  const auto& c = compilerLibrary().core();
  Parse(kForm);
  compilerLibrary().SetPrivateModule(static_cast<VxModule*>(result->privateModule));
  EXPECT_NE(c.FindClass("Button"), nullptr);
  EXPECT_EQ(c.FindMemberAndOffset(c.FindClass("Form1"), "caption", nullptr), 2);  // a property of Window
  EXPECT_EQ(c.GetTargetBits(), c.GetHostBits());
  ParseSettings s;
  s.workspace = true;
  s.bitDepth = 32;
  Parse(kForm, "form.vx", s);
  EXPECT_EQ(c.GetTargetBits(), 32);
  s.bitDepth = 0;  // the workspace sets none: the host's
  Parse(kForm, "form.vx", s);
  EXPECT_EQ(c.GetTargetBits(), c.GetHostBits());
  // A C file is parsed without the runtime's module.
  Parse("class Form1 : Window { }\n", "form.c");
  compilerLibrary().SetPrivateModule(static_cast<VxModule*>(result->privateModule));
  EXPECT_EQ(c.FindClass("Button"), nullptr);
}

}  // namespace
}  // namespace vide::test
