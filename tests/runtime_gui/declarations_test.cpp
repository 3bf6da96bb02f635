// The runtime module's Vx declarations against the classes the runtime
// really registers: a property, event or class that one side has and the
// other lacks would complete in the editor and then fail in the designer.
#include <gtest/gtest.h>

#include "runtime/gui/designinfo.h"
#include "vx/core/library.h"

namespace vardo::gui {
namespace {

// Keeps what follows the last "::", so "vardo::gui::Button" gives "Button" and a name without a
// scope comes back whole. DeclaredTypeFits needs this because a declared type may be written with
// its namespace, while it is matched against the bare registered name.
std::string ShortName(const std::string& name) {
  const std::size_t c = name.rfind("::");
  return c == std::string::npos ? name : name.substr(c + 2);
}

// The Vx type a registered property of this kind is declared with.
bool DeclaredTypeFits(const com::PropertyInfo& p, const vx::Type& t) {
  switch (p.kind) {
    case com::PropertyKind::boolean: return t.kind == vx::kBoolType;
    case com::PropertyKind::string:
      return t.kind == vx::kPointerType && t.type && t.type->kind == vx::kCharType && t.type->constant;
    case com::PropertyKind::integer:
      // A set of flags is registered as an integer too, so a bit class is accepted beside the
      // plain integer kinds.
      return vx::IsIntegerKind(t.kind) ||
             (t.kind == vx::kClassType && t.classSymbol && t.classSymbol->kind == vx::kBitClass);
    case com::PropertyKind::enumeration:
      return p.enumInfo && t.kind == vx::kClassType && ShortName(t.className) == p.enumInfo->name;
    case com::PropertyKind::object: {
      // elementClass is called to get the class and may be unset; both a missing function and a
      // null result make the property fail to fit rather than crash.
      const com::ClassInfo* c = p.elementClass ? p.elementClass() : nullptr;
      return c && t.kind == vx::kClassType && ShortName(t.className) == c->name && t.classSymbol &&
             t.classSymbol->kind == vx::kStructClass;
    }
    // A kind without a case above counts as a mismatch, so a property of a further kind fails the
    // test until a rule for it is added here.
    default: return false;
  }
}

class RuntimeModule : public ::testing::Test {
 protected:
  // vx::State() outlives the fixture, so the previous private module is kept in save_ and put back
  // in TearDown. Otherwise the state would go on pointing at module_ after it is destroyed.
  // GoogleTest runs TearDown even when the import assertion fails.
  void SetUp() override {
    RegisterDesignableClasses();
    save_ = vx::State().privateModule;
    vx::State().privateModule = &module_;
    ASSERT_TRUE(vx::ImportModule(&module_, "vardo", RuntimeModuleDeclarations("vardo")));
  }
  void TearDown() override { vx::State().privateModule = save_; }
  vx::Module module_;
  vx::Module* save_ = nullptr;
};

TEST_F(RuntimeModule, DeclaresEveryDesignableClassWithItsPropertiesAndEvents) {
  for (const DesignClassInfo* c : DesignClasses()) {
    SCOPED_TRACE(c->name());
    const vx::ClassSymbol* cls = module_.FindClass(c->name());
    // Fatal, because the checks below dereference cls; the trace names the class that was missing.
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->imported);
    EXPECT_EQ(cls->fullName, "vardo::gui::" + c->name());
    // A class registered without a base must have a null base in the module as well.
    EXPECT_EQ(cls->base, c->base ? module_.FindClass(c->base->name()) : nullptr);
    for (const DesignProperty& dp : c->properties) {
      const com::PropertyInfo& p = *dp.property;
      SCOPED_TRACE(p.name);
      const vx::MemberSymbol* m = cls->FindMember(p.name, vx::kPropertySymbol);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->hasGet, p.hasGetter());
      EXPECT_EQ(m->hasSet, p.hasSetter());
      EXPECT_EQ(m->hasIsSet, static_cast<bool>(p.isSet));
      vx::TypePtr t = vx::ProcessTypeString(m->typeString, false);
      ASSERT_NE(t, nullptr) << m->typeString;
      EXPECT_TRUE(DeclaredTypeFits(p, *t)) << m->typeString;
    }
    // Every declared property is a registered one.
    for (const auto& m : cls->members) {
      if (m->kind == vx::kPropertySymbol) {
        EXPECT_NE(c->FindProperty(m->name), nullptr) << m->name;
      }
    }
    for (const DesignMethod& dm : c->methods) {
      SCOPED_TRACE(dm.name);
      const vx::MemberSymbol* m = cls->FindMember(dm.name, vx::kMethodSymbol);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->owner, cls);
      EXPECT_TRUE(m->isVirtual);
      vx::TypePtr declared = vx::ProcessTypeString(m->typeString, false);
      vx::TypePtr designed = vx::ProcessTypeString(dm.typeString, false);
      // Both signatures are parsed before they are compared, so a difference in spelling alone
      // does not matter.
      EXPECT_TRUE(vx::MatchMethodTypes(declared.get(), designed.get(), nullptr))
          << m->typeString << " / " << dm.typeString;
    }
  }
}

TEST_F(RuntimeModule, ImportsOnceAndKnowsOnlyItsOwnModules) {
  const std::size_t classes = module_.classes.size();
  // SetUp has already imported "vardo". A repeated import must report success and still add no
  // class a second time.
  EXPECT_TRUE(vx::ImportModule(&module_, "vardo", RuntimeModuleDeclarations("vardo")));
  EXPECT_EQ(module_.classes.size(), classes);
  EXPECT_TRUE(RuntimeModuleDeclarations("Dovra").empty());
  vx::Module broken;
  // The text breaks off inside the class. A failed import must not leave its name among the
  // imported modules.
  EXPECT_FALSE(vx::ImportModule(&broken, "broken", "class A { int ; "));
  EXPECT_TRUE(broken.importedModules.empty());
}

}  // namespace
}  // namespace vardo::gui
