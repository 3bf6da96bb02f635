/*
 * Checks how directory expressions such as $(CONFIG) or $(COMPILER_SUFFIX) become folder names.
 * Most tests fill a DirExpressionInputs with a configuration, module, compiler, bit depth or
 * settings, pass it to Evaluate with a text and compare the resulting dir(). The raw directory
 * chain, which picks the expression to evaluate, is checked on its own and then fed into an
 * evaluation. The process environment is shared by the whole test program, so variables are
 * changed only through a scoped guard.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "settings/compilerconfig.h"
#include "project/direxpression.h"
#include "settings/idesettings.h"

using namespace vide;

namespace {

// Changes one environment variable for the lifetime of the object and puts the earlier state back
// on destruction. Guards for the same name must end in reverse order of creation, which block
// scope gives, or an outer value would be restored too early.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the variable changes.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // An empty old_ means the variable did not exist, which differs from existing with an empty
    // value, so it is removed and not set to "".
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Uses a fresh DirExpression per call, so no earlier result can leak into the next check. EXPECT
// is needed here because the ASSERT macros return without a value and cannot be used in a function
// returning a string.
std::string Eval(std::string_view text, const DirExpressionInputs& in,
                 DirExpressionType type = DirExpressionType::unknown) {
  DirExpression e;
  e.type = type;
  EXPECT_TRUE(e.Evaluate(text, in)) << text;
  return e.dir();
}

}  // namespace

TEST(DirExpression, References) {
  auto mingw = MakeDefaultCompiler("MinGW64", false);
  auto def = MakeDefaultCompiler("Default", true);
  auto noPlatform = std::make_shared<CompilerConfig>();
  noPlatform->setName("x");
  auto spaced = MakeDefaultCompiler("New Compiler", false);
  struct Case {
    const char* text;
    std::optional<std::string> config;
    const char* module;
    const CompilerConfig* compiler;
    int bits;
    const char* expected;
  };
  // A bit depth of 64 or 32 adds .x64 or .x32, while 16 and 0 add nothing. The suffix leaves out
  // the name of the default compiler, yet $(COMPILER) without a compiler still gives "default".
  // The combined row therefore comes to obj/ + debug + . + linux, with both suffixes empty.
  const Case cases[] = {
      {"$(COMPILER_SUFFIX)", "Debug", "", mingw.get(), 64, ".minGW64.x64"},
      {"$(COMPILER_SUFFIX)", "Debug", "", mingw.get(), 32, ".minGW64.x32"},
      {"$(COMPILER_SUFFIX)", "Debug", "", mingw.get(), 16, ".minGW64"},
      {"$(COMPILER_SUFFIX)", "Debug", "", def.get(), 0, ""},
      {"$(COMPILER_SUFFIX)", "Debug", "", def.get(), 64, ".x64"},
      {"$(COMPILER_SUFFIX)", "Debug", "", nullptr, 32, ".x32"},
      // The same sanitised form make gets as COMPILER, so both name one folder.
      {"$(COMPILER_SUFFIX)", "Debug", "", spaced.get(), 0, ".new_Compiler"},
      {"$(COMPILER)", "Debug", "", spaced.get(), 0, "new_Compiler"},
      {"$(CONFIG)", std::nullopt, "", nullptr, 0, "common"},
      {"$(CONFIG)", "", "", nullptr, 0, "common"},
      {"$(CONFIG)", "MyRelease", "", nullptr, 0, "myRelease"},
      {"$(conf)", "Debug", "", nullptr, 0, "debug"},
      {"$(DEBUG)", "Debug", "", nullptr, 0, ""},
      {"$(DEBUG_SUFFIX)x", "Debug", "", nullptr, 0, "x"},
      {"$(MODULE)", "Debug", "MyApp", nullptr, 0, "MyApp"},
      {"$(Project)/bin", "Debug", "MyApp", nullptr, 0, "MyApp/bin"},
      {"$(PLATFORM)", "Debug", "", def.get(), 0, "linux"},
      {"$(PLATFORM)", "Debug", "", noPlatform.get(), 0, ""},
      {"$(PLATFORM)", "Debug", "", nullptr, 0, ""},
      {"$(COMPILER)", "Debug", "", mingw.get(), 0, "minGW64"},
      {"$(COMPILER)", "Debug", "", nullptr, 0, "default"},
      {"obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)", "Debug", "", def.get(), 0, "obj/debug.linux"},
      // not references
      {"$(abc", "Debug", "", nullptr, 0, "$(abc"},
      {"$()", "Debug", "", nullptr, 0, "$()"},
      {"a$(b/c)d", "Debug", "", nullptr, 0, "a$(b/c)d"},
      {"a$(b\\c)d", "Debug", "", nullptr, 0, "a$(b\\c)d"},
      {"x$(", "Debug", "", nullptr, 0, "x$("},
      {"x$", "Debug", "", nullptr, 0, "x$"},
      {"$(VIDE_SURELY_UNSET_VAR)/x", "Debug", "", nullptr, 0, "$(VIDE_SURELY_UNSET_VAR)/x"},
  };
  for (const Case& k : cases) {
    DirExpressionInputs in;
    in.configName = k.config;
    in.moduleName = k.module;
    in.compiler = k.compiler;
    in.bitDepth = k.bits;
    EXPECT_EQ(Eval(k.text, in), k.expected) << k.text;
  }
}

TEST(DirExpression, EnvironmentReferences) {
  DirExpressionInputs in;
  {
    ScopedEnv home("VIDE_TEST_HOME", "C:\\Users\\a");
    // Backslashes from the variable's value come out as forward slashes.
    EXPECT_EQ(Eval("$(VIDE_TEST_HOME)/x", in), "C:/Users/a/x");
    EXPECT_EQ(Eval("$(vide_test_home)/x", in), "C:/Users/a/x") << "case-insensitive fallback";
  }
  {
    // Two variables differing only in case exist at once, so an exact match can be told apart from
    // the case-insensitive fallback.
    ScopedEnv lower("vide_test_case", "lower");
    ScopedEnv upper("VIDE_TEST_CASE", "upper");
    EXPECT_EQ(Eval("$(vide_test_case)", in), "lower") << "the exact name wins";
    EXPECT_EQ(Eval("$(VIDE_TEST_CASE)", in), "upper");
  }
  // The guard has ended, so the name is unknown again and the reference stays in the text as
  // written.
  EXPECT_EQ(Eval("$(VIDE_TEST_HOME)/x", in), "$(VIDE_TEST_HOME)/x");

  // CONFIGURATION is longer than "Config", so it is looked up in the environment
  {
    ScopedEnv cfg("CONFIGURATION", "fromEnv");
    in.configName = "Debug";
    EXPECT_EQ(Eval("$(CONFIGURATION)", in), "fromEnv");
  }
  // Holds only if the tests are started without a CONFIGURATION variable, since the guard puts
  // back any outer value.
  EXPECT_EQ(Eval("$(CONFIGURATION)", in), "$(CONFIGURATION)");

  // the compiler's own variables come first; matched ignoring case, whole name only
  CompilerConfig c;
  // SDK competes with a process variable of the same name, and SDKROOT would give "no" if a prefix
  // were enough to match.
  c.setEnvironmentVars({NamedString("SDK", "D:\\sdk"), NamedString("EMPTY", ""), NamedString("SDKROOT", "no")});
  in.compiler = &c;
  ScopedEnv sdk("SDK", "/from/process");
  ScopedEnv empty("EMPTY", "/process/empty");
  EXPECT_EQ(Eval("$(sdk)/inc", in), "D:/sdk/inc");
  EXPECT_EQ(c.environmentVars()[0].string, "D:\\sdk") << "the stored value is left alone";
  EXPECT_EQ(Eval("$(EMPTY)", in), "/process/empty") << "an empty compiler value does not count";
}

TEST(DirExpression, EmptyExpressionFallsBackToTheSettings) {
  IDESettings s;
  s.setProjectDefaultTargetDir("bin");
  DirExpressionInputs in;
  in.settings = &s;
  in.configName = "Debug";
  EXPECT_EQ(Eval("", in, DirExpressionType::targetDir), "bin");
  // Without a compiler there is no platform and no suffix, so the default expression ends at its
  // dot.
  EXPECT_EQ(Eval("", in, DirExpressionType::intermediateObjectsDir), "obj/debug.");
  EXPECT_EQ(Eval("", in, DirExpressionType::unknown), "obj/debug.");
  s.setProjectDefaultIntermediateObjDir("o/$(CONFIG)");
  DirExpression e;
  e.type = DirExpressionType::intermediateObjectsDir;
  // A missing expression acts like an empty one, and the text taken from the settings is itself
  // expanded: o/$(CONFIG) becomes o/debug.
  ASSERT_TRUE(e.Evaluate(std::nullopt, in));
  EXPECT_EQ(e.dir(), "o/debug");
  // With no settings at all, even a target directory ends up at the built-in objects default.
  in.settings = nullptr;
  EXPECT_EQ(Eval("", in, DirExpressionType::targetDir), "obj/debug.");
}

TEST(DirExpression, EvaluatingTwiceKeepsTheSameText) {
  DirExpression e;
  DirExpressionInputs in;
  ASSERT_TRUE(e.Evaluate("a/$(CONFIG)", in));
  const char* first = e.dir().c_str();
  ASSERT_TRUE(e.Evaluate("a/$(CONFIG)", in));
  // Compares addresses, not characters: evaluating to the same text again must leave the stored
  // buffer where it was.
  EXPECT_EQ(e.dir().c_str(), first);
  EXPECT_EQ(e.dir(), "a/common");
}

TEST(DirExpression, ATooLongResultIsRefused) {
  DirExpressionInputs in;
  DirExpression e;
  e.setDir("old");
  EXPECT_TRUE(e.Evaluate(std::string(dirExpressionMaxResult, 'a'), in));
  // The limit is inclusive: exactly dirExpressionMaxResult characters pass, one more fails and
  // also clears the result of the previous success.
  EXPECT_FALSE(e.Evaluate(std::string(dirExpressionMaxResult + 1, 'a'), in));
  EXPECT_EQ(e.dir(), "") << "nothing cut short is left behind";

  // The limit applies to the expanded text: 19 characters of source grow to 500 + 1 + 500 = 1001.
  in.moduleName = std::string(500, 'm');
  EXPECT_FALSE(e.Evaluate("$(MODULE)/$(MODULE)", in));
  // An overlong name makes the evaluation fail, whereas a shorter unknown name is merely left in
  // place.
  EXPECT_FALSE(e.Evaluate("$(" + std::string(dirExpressionMaxName + 1, 'N') + ")", in));
  ScopedEnv big("VIDE_TEST_BIG", std::string(dirExpressionMaxEnvValue + 1, 'v').c_str());
  EXPECT_FALSE(e.Evaluate("$(VIDE_TEST_BIG)", in));
}

TEST(DirExpression, RawDirectoryChain) {
  IDESettings s;
  struct Case { const char* config; const char* project; const char* setting; const char* expected; };
  // The first non-empty value wins, in the order configuration, project, settings, built-in
  // default.
  const Case cases[] = {
      {"c", "p", "s", "c"},
      {"", "p", "s", "p"},
      {"", "", "s", "s"},
      {"", "", "", defaultObjDirExpression},
  };
  for (const Case& k : cases) {
    s.setProjectDefaultIntermediateObjDir(k.setting);
    // Matches no expected value, so it would show up if the target lookup read this setting.
    s.setProjectDefaultTargetDir("targetSetting");
    EXPECT_EQ(GetRawObjectsDirectory(k.config, k.project, &s), k.expected);
    EXPECT_EQ(GetRawTargetDirectory(k.config, k.project, &s), k.expected)
        << "the target folder falls back to the objects default";
  }
  EXPECT_EQ(GetRawObjectsDirectory("", "", nullptr), defaultObjDirExpression);

  // what a project's objects folder comes to with nothing set anywhere
  auto def = MakeDefaultCompiler("Default", true);
  DirExpressionInputs in;
  in.configName = "Release";
  in.compiler = def.get();
  in.bitDepth = 64;
  // Release becomes release, the default compiler supplies linux but no name of its own, and 64
  // bits add .x64.
  auto e = EvaluateDirExpression(DirExpressionType::intermediateObjectsDir,
                                 GetRawObjectsDirectory("", "", nullptr), in);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, DirExpressionType::intermediateObjectsDir);
  EXPECT_EQ(e->dir(), "obj/release.linux.x64");
}

// Capitals at the start are lowered and later ones stay: MinGW64 gives minGW64, while ABC, being
// all capitals, is lowered whole.
TEST(DirExpression, CamelCase) {
  EXPECT_EQ(CamelCase("Debug"), "debug");
  EXPECT_EQ(CamelCase("MyRelease"), "myRelease");
  EXPECT_EQ(CamelCase("MinGW64"), "minGW64");
  EXPECT_EQ(CamelCase("ABC"), "abc");
  EXPECT_EQ(CamelCase("release"), "release");
  EXPECT_EQ(CamelCase(""), "");
}
