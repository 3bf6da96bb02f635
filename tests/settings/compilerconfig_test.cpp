/*
 * Checks the rules that compiler configurations keep, first one at a time and then as a list.
 * Single configurations are built empty or by MakeDefaultCompiler, and their setters, comparison,
 * copying and range repair are tried on them. Lists come from ListOf or Add and serve for look-up
 * by name, filling in defaults and finding changed names. The tests share no fixture, so each
 * builds the objects it needs.
 */
#include <gtest/gtest.h>

#include "settings/compilerconfig.h"

using namespace vide;

TEST(CompilerType, TextTables) {
  EXPECT_EQ(CompilerTypeFromString("vs9"), CompilerType::vs9);
  EXPECT_EQ(CompilerTypeFromString("VS10"), CompilerType::vs10);
  // Text that names no known type and missing text both end up as gcc, so the conversion has no
  // failure result; "VS10" above shows that case is ignored.
  EXPECT_EQ(CompilerTypeFromString("clang"), CompilerType::gcc);
  EXPECT_EQ(CompilerTypeFromString(std::nullopt), CompilerType::gcc);
  // An index outside the table, on either side, gives null, and the short name's output may be
  // null.
  EXPECT_EQ(CompilerType_OnGetString(9, nullptr, 0), nullptr);
  EXPECT_EQ(CompilerType_OnGetString(-1, nullptr, 0), nullptr);
  std::string shortName;
  // The last argument picks the text to return: for index 4, choice 4 gives "vcproj" and also
  // fills in the short name, while choice 6 gives null.
  EXPECT_STREQ(CompilerType_OnGetString(4, &shortName, 4), "vcproj");
  EXPECT_EQ(shortName, "VS9");
  EXPECT_EQ(CompilerType_OnGetString(4, nullptr, 6), nullptr);
  EXPECT_STREQ(CompilerTypeSolutionFileVersionString(CompilerType::vs10), "11.00");
  EXPECT_STREQ(CompilerTypeYearString(CompilerType::vs8), "2005");
  EXPECT_STREQ(CompilerTypeLongName(CompilerType::tcc), "Tiny C Compiler / GNU Make");
  EXPECT_FALSE(CompilerTypeIsVC(CompilerType::pcc));
  EXPECT_TRUE(CompilerTypeIsVC(CompilerType::vs8));
  EXPECT_EQ(CompilerTypeFromValue(7), CompilerType::gcc);
}

TEST(CompilerConfig, DefaultConfigurationTargetsThisHost) {
  auto c = MakeDefaultCompiler("Default", true);
  EXPECT_EQ(c->nameText(), "Default");
  EXPECT_TRUE(c->readOnly);
  EXPECT_EQ(c->makeCommand(), "make");
  EXPECT_EQ(c->targetPlatform, Platform::linux_);
  EXPECT_EQ(c->numJobs, 1);
  EXPECT_EQ(c->cxxCommand(), "g++");
  EXPECT_EQ(c->arCommand(), "ar");
  // The linker and the file extension stay unset, which is a different state from holding a
  // default text.
  EXPECT_FALSE(c->ldCommandIsSet());
  EXPECT_FALSE(c->executableFileExtIsSet());
  EXPECT_TRUE(c->includeDirs().empty());
}

TEST(CompilerConfig, SetRules) {
  CompilerConfig c;
  c.setCcCommand("cc");
  c.setCcCommand("");
  EXPECT_FALSE(c.ccCommand().has_value()) << "the empty text unsets a command";
  c.setName("");
  ASSERT_TRUE(c.name().has_value()) << "the empty name is stored";
  EXPECT_EQ(*c.name(), "");
  c.setName(std::nullopt);
  EXPECT_FALSE(c.name().has_value());

  EXPECT_EQ(c.objectFileExt(), "o");
  // Storing the default "o" does not count as setting it; "obj" does. The IsSet result therefore
  // tells whether the value differs from the default.
  c.setObjectFileExt("o");
  EXPECT_EQ(c.objectFileExt(), "o");
  EXPECT_FALSE(c.objectFileExtIsSet());
  c.setObjectFileExt("obj");
  EXPECT_TRUE(c.objectFileExtIsSet());

  // The setters here and the getters that follow use different names for the same value, so each
  // pair must stay in step.
  c.setGccPrefix("arm-");
  EXPECT_EQ(c.gnuToolchainPrefix(), "arm-");
  c.setExecPrefixCommand("wine");
  EXPECT_EQ(c.executableLauncher(), "wine");
  c.setOutputFileExt("exe");
  EXPECT_EQ(c.executableFileExt(), "exe");
  EXPECT_TRUE(c.supportsBitDepth());
}

TEST(CompilerConfig, SettingAListToItselfKeepsIt) {
  CompilerConfig c;
  c.setIncludeDirs({"/usr/include", "/opt/x"});
  // The argument may refer to the very list being set. A setter that cleared its list before
  // copying would lose both folders.
  c.setIncludeDirs(c.includeDirs());
  EXPECT_EQ(c.includeDirs(), (std::vector<std::string>{"/usr/include", "/opt/x"}));
  c.setEnvironmentVars({NamedString("A", "1")});
  c.setEnvironmentVars(c.environmentVars());
  ASSERT_EQ(c.environmentVars().size(), 1u);
  EXPECT_EQ(c.environmentVars()[0].string, "1");
}

TEST(CompilerConfig, HasDocumentOutput) {
  struct Case { std::optional<std::string> ext; bool expected; };
  // The whole extension is matched without regard to case: "HTML" passes, but "xhtml" does not
  // although it ends in "html".
  for (const Case& k : {Case{"HTML", true}, Case{"htm", true}, Case{"xhtml", false}, Case{std::nullopt, false}}) {
    CompilerConfig c;
    if (k.ext) c.setExecutableFileExt(*k.ext);
    EXPECT_EQ(c.hasDocumentOutput(), k.expected) << k.ext.value_or("(unset)");
  }
}

TEST(CompilerConfig, CompareAndCopy) {
  auto a = MakeDefaultCompiler("Default", true);
  auto b = a->Copy();
  EXPECT_EQ(a->OnCompare(*b), 0);
  b->readOnly = false;
  EXPECT_EQ(a->OnCompare(*b), 0) << "readOnly is not compared";
  b->setStaticLibFileExt("lib");
  EXPECT_NE(a->OnCompare(*b), 0);
  auto c = a->Copy();
  c->setLinkerFlags({"-s"});
  EXPECT_NE(a->OnCompare(*c), 0);
  // Swapping the two sides must flip the sign, which an ordering built on OnCompare depends on.
  EXPECT_EQ(-a->OnCompare(*c), c->OnCompare(*a));
  c = a->Copy();
  c->numJobs = 4;
  // One job against four compares as less, so the result gives an order and not just a difference.
  EXPECT_LT(a->OnCompare(*c), 0);
  // the copy is deep
  auto d = a->Copy();
  d->includeDirsRef().push_back("/x");
  EXPECT_TRUE(a->includeDirs().empty());
}

TEST(CompilerConfig, ValuesReadFromAFileAreBroughtIntoRange) {
  CompilerConfig c;
  c.numJobs = 0;
  // The casts produce numbers outside the enumerators, as a damaged file could. Each field has its
  // own fallback: gcc for the type, unknown for the platform and 1 for a job count below 1.
  c.type = static_cast<CompilerType>(42);
  c.targetPlatform = static_cast<Platform>(9);
  c.ValidateReadValues();
  EXPECT_EQ(c.numJobs, 1);
  EXPECT_EQ(c.type, CompilerType::gcc);
  EXPECT_EQ(c.targetPlatform, Platform::unknown);
  c.numJobs = -3;
  c.ValidateReadValues();
  EXPECT_EQ(c.numJobs, 1);
  c.numJobs = 8;
  c.ValidateReadValues();
  EXPECT_EQ(c.numJobs, 8);
}

namespace {
// Sets nothing but the name, so the commands are still unset when FillMissingDefaults gets the
// list.
CompilerConfigs ListOf(std::initializer_list<const char*> names) {
  CompilerConfigs list;
  for (const char* n : names) {
    auto c = std::make_shared<CompilerConfig>();
    c->setName(n);
    list.Add(c);
  }
  return list;
}
}  // namespace

TEST(CompilerConfigs, LookUpFallsBackToTheFirst) {
  CompilerConfigs list = ListOf({"Default", "arm"});
  struct Case { const char* name; const char* expected; };
  for (const Case& k : {Case{"gcc-4", "Default"}, Case{"default", "Default"}, Case{"arm", "arm"},
                        Case{"", "Default"}}) {
    auto found = list.GetCompilerConfigByName(k.name);
    ASSERT_TRUE(found) << k.name;
    EXPECT_EQ(found->nameText(), k.expected) << k.name;
  }
  // With arm in front, the empty name still finds Default, so it is not simply a failed look-up
  // that takes the first entry. An empty list gives null.
  CompilerConfigs armFirst = ListOf({"arm", "Default"});
  EXPECT_EQ(armFirst.GetCompilerConfigByName("")->nameText(), "Default");
  EXPECT_EQ(CompilerConfigs().GetCompilerConfigByName("x"), nullptr);
}

TEST(CompilerConfigs, FillMissingDefaults) {
  CompilerConfigs onlyArm = ListOf({"arm"});
  onlyArm[0]->setCcCommand("arm-gcc");
  onlyArm.FillMissingDefaults();
  ASSERT_EQ(onlyArm.size(), 1u) << "the look-up falls back to arm, so no Default is added";
  EXPECT_EQ(onlyArm[0]->ccCommand(), "arm-gcc");
  EXPECT_EQ(onlyArm[0]->vxpCommand(), "vxp");
  EXPECT_EQ(onlyArm[0]->cxxCommand(), "g++");
  EXPECT_FALSE(onlyArm[0]->makeCommand()) << "make and ld are left alone";
  EXPECT_FALSE(onlyArm[0]->ldCommand());

  CompilerConfigs empty;
  empty.FillMissingDefaults();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]->nameText(), "Default");
  EXPECT_TRUE(empty[0]->readOnly);
}

TEST(CompilerConfigs, CollectChangedNames) {
  CompilerConfigs mine;
  mine.Add(MakeDefaultCompiler("Default", true));
  mine.Add(MakeDefaultCompiler("arm", false));
  CompilerConfigs theirs;
  theirs.Add(MakeDefaultCompiler("Default", true));
  theirs.Add(MakeDefaultCompiler("gone", false));
  // The comparison is one-sided: "arm" is missing from theirs and is reported, while "gone", which
  // exists only in theirs, is not.
  EXPECT_EQ(mine.CollectChangedNames(theirs), (std::set<std::string>{"arm"}));
  mine[0]->numJobs = 3;
  EXPECT_EQ(mine.CollectChangedNames(theirs), (std::set<std::string>{"Default", "arm"}));
  EXPECT_TRUE(mine.CollectChangedNames(mine.Copy()).empty());
}
