/*
 * Checks how project options become compiler flag text in a makefile. Option levels, nearest
 * first, are merged for each platform, and what the platforms share is moved into a common part.
 * From that, BuildFlagTexts writes one text for C and one for Vx, with platform parts inside make
 * conditions. CompareWithParent tells whether a node can add to its parent's flags or needs a full
 * set, and FlagSetMap numbers the texts so that equal ones share a makefile variable. The expected
 * strings are exact, down to blanks, tabs and line continuations.
 */
#include "buildsystem/flagsets.h"

#include <gtest/gtest.h>

using namespace vide;
using vardo::com::Platform;

namespace {

// Takes over the options. The tests pass the name in different case, "linux" and "LINUX", and both
// must match the Linux platform.
std::unique_ptr<PlatformOptions> PlatformWith(const char* name, std::unique_ptr<ProjectOptions> o) {
  auto p = std::make_unique<PlatformOptions>();
  p->name = name;
  p->setOptions(std::move(o));
  return p;
}

// Slots 1 to 3 hold win32, linux and macos; slot 0 is for what they share.
// GetPlatformsCommonOptions has to come last, as it works on the filled slots: a define set for
// every platform moves to slot 0, one set for linux stays in slot 2.
PerPlatformOptions Merge(std::span<const OptionLevel> levels) {
  PerPlatformOptions o;
  o[1] = MergeLevelOptions(levels, Platform::win32);
  o[2] = MergeLevelOptions(levels, Platform::linux_);
  o[3] = MergeLevelOptions(levels, Platform::macos);
  GetPlatformsCommonOptions(o);
  return o;
}

// Starts with its own blank because it is appended straight after the other flags in the expected
// texts.
const char* kRepo = " $(call shell_word,-DREPOSITORY_VERSION=\"$(REPOSITORY_VER)\")";

TEST(FlagSets, ProjectTextPlain) {
  ProjectOptions project;
  project.warnings = WarningsOption::all;
  project.preprocessorDefinitions = StringArray{"USE_X", "MSG=a b"};
  project.setIncludeDirs(StringArray{"inc"});
  // The null pointers mean no platform list and no configuration. The last field is true for the
  // project's own level and false for a file or folder in these tests.
  OptionLevel levels[] = {{&project, nullptr, nullptr, true}};
  PerPlatformOptions o = Merge(levels);
  std::string c, vx;
  BuildFlagTexts(o, false, 1, c, vx);
  EXPECT_EQ(c, std::string(" \\\n\t $(if $(DEBUG),-g) $(FPIC) -Wall") + kRepo +
                   // the part common to all platforms holds its defines in text order
                   " \\\n\t\t\t -D'MSG=a b' \\\n\t\t\t -DUSE_X"
                   " \\\n\t\t\t -I$(call quote_path,inc)");
  EXPECT_EQ(vx, "");
}

TEST(FlagSets, OptimisationAndDebugWords) {
  // With debug unset the choice is left to make, so -g and -O2 stand in the two branches of one
  // condition. With debug set to true both are settled, and -Os and -g are written side by side.
  // False gives the same text as unset when there is no optimisation.
  struct Case {
    OptimizationStrategy opt;
    SetBool debug;
    SetBool fastMath;
    const char* expected;  // common part, before the repository define
  };
  const Case cases[] = {
      {OptimizationStrategy::speed, SetBool::unset, SetBool::unset, " $(if $(DEBUG), -g, -O2) $(FPIC)"},
      {OptimizationStrategy::size, SetBool::true_, SetBool::unset, " -Os -g $(FPIC)"},
      {OptimizationStrategy::none, SetBool::unset, SetBool::true_,
       " $(if $(DEBUG), -g, -ffast-math) $(FPIC)"},
      {OptimizationStrategy::unset, SetBool::true_, SetBool::unset, " -g $(FPIC)"},
      {OptimizationStrategy::unset, SetBool::false_, SetBool::unset, " $(if $(DEBUG),-g) $(FPIC)"},
  };
  for (const auto& c : cases) {
    MergedOptions m;
    m.optimization = c.opt;
    m.debug = c.debug;
    m.fastMath = c.fastMath;
    std::string out;
    AppendCFlags(&m, true, false, out);
    EXPECT_EQ(out, std::string(c.expected) + kRepo);
  }
}

TEST(FlagSets, LinuxOnlyOptionSitsInsideThePlatformCondition) {
  ProjectOptions project;
  project.preprocessorDefinitions = StringArray{"ALL"};
  // The optional is created holding an empty list, since push_back needs a list to be there.
  std::optional<PlatformList> platforms(PlatformList{});
  auto linux = std::make_unique<ProjectOptions>();
  linux->preprocessorDefinitions = StringArray{"ON_LINUX=1;x"};
  linux->memoryGuard = SetBool::true_;
  platforms->push_back(PlatformWith("linux", std::move(linux)));
  OptionLevel levels[] = {{&project, &platforms, nullptr, true}};
  PerPlatformOptions o = Merge(levels);
  EXPECT_EQ(o[0].preprocessorDefinitions, StringArray{"ALL"});
  EXPECT_EQ(o[2].preprocessorDefinitions, StringArray{"ON_LINUX=1;x"});
  std::string c, vx;
  BuildFlagTexts(o, false, 1, c, vx);
  // The linux part is written ahead of the common part, so everything before the common part's
  // first flag is cut out and compared. The define is quoted because the shell would end the
  // command at its semicolon.
  EXPECT_EQ(c.substr(0, c.find(" \\\n\t $(if $(DEBUG)")),
            " \\\n\t $(if $(LINUX_TARGET), \\\n\t\t\t -D'ON_LINUX=1;x',)");
  EXPECT_NE(c.find(" \\\n\t\t\t -DALL"), std::string::npos);
  // The memory guard is an option of the Vx side: it shows up in this text and is not in the linux
  // part of the C text.
  EXPECT_EQ(vx, " \\\n\t $(if $(LINUX_TARGET), -memguard,)");
}

// Make splits the arguments of $(if ...) at commas and matches parentheses, so f(a,b) written
// plainly could break the condition apart. Variables stand for the three characters and are
// expanded after the split.
TEST(FlagSets, CommasInsideAPlatformConditionAreProtected) {
  MergedOptions m;
  m.preprocessorDefinitions = {"PAIR=f(a,b)"};
  std::string out;
  AppendCFlags(&m, false, true, out);
  EXPECT_EQ(out, " \\\n\t\t\t -D'PAIR=f$(lparen)a$(comma)b$(rparen)'");
}

TEST(FlagSets, ExtraIncludeFolderExtendsTheProjectSet) {
  ProjectOptions project;
  project.setIncludeDirs(StringArray{"inc"});
  ProjectOptions file;
  file.setIncludeDirs(StringArray{"extra"});
  OptionLevel projectLevels[] = {{&project, nullptr, nullptr, true}};
  // The nearest level comes first. The file's merged folders are extra and inc, of which inc is
  // the parent's already, so extra is the one addition.
  OptionLevel fileLevels[] = {{&file, nullptr, nullptr, false}, {&project, nullptr, nullptr, true}};
  PerPlatformOptions parent = Merge(projectLevels);
  PerPlatformOptions node = Merge(fileLevels);
  PerPlatformOptions additions;
  ASSERT_EQ(CompareWithParent(node, parent, additions), ParentRelation::extends);
  std::string c, vx;
  BuildFlagTexts(additions, true, 1, c, vx);
  EXPECT_EQ(c, " \\\n\t\t\t -I$(call quote_path,extra) \\\n\t $(PRJ_CFLAGS)");
  EXPECT_EQ(vx, "");
  // The same string is passed again without clearing, and the result holds the new text alone, so
  // the call replaces what was there. The number names the parent's set: 1 is PRJ_CFLAGS itself, 3
  // is CUSTOM2_PRJ_CFLAGS.
  BuildFlagTexts(additions, true, 3, c, vx);
  EXPECT_EQ(c, " \\\n\t\t\t -I$(call quote_path,extra) \\\n\t $(CUSTOM2_PRJ_CFLAGS)");
}

TEST(FlagSets, DebugOnOneFileGivesAFullSet) {
  ProjectOptions project;
  ProjectOptions file;
  // A changed switch makes the sets differ, where an additional include folder just extends the
  // parent's set; such a file gets its flags written in full.
  file.debug = SetBool::true_;
  OptionLevel projectLevels[] = {{&project, nullptr, nullptr, true}};
  OptionLevel fileLevels[] = {{&file, nullptr, nullptr, false}, {&project, nullptr, nullptr, true}};
  PerPlatformOptions additions;
  EXPECT_EQ(CompareWithParent(Merge(fileLevels), Merge(projectLevels), additions),
            ParentRelation::differs);
  EXPECT_EQ(CompareWithParent(Merge(projectLevels), Merge(projectLevels), additions),
            ParentRelation::equal);
}

TEST(FlagSets, IncludeOrderNearestLevelFirstConfigurationBeforeOwn) {
  ProjectOptions project;
  project.setIncludeDirs(StringArray{"p_own"});
  ProjectConfig projectConfig;
  projectConfig.name = "Debug";
  auto pc = std::make_unique<ProjectOptions>();
  pc->setIncludeDirs(StringArray{"p_cfg"});
  projectConfig.setOptions(std::move(pc));
  ProjectOptions folder;
  // f_own2 stands before f_own1 on purpose: include folders keep the order they were given in,
  // because the compiler searches them in that order, while defines are sorted.
  folder.setIncludeDirs(StringArray{"f_own2", "f_own1", "p_own"});
  OptionLevel levels[] = {{&folder, nullptr, nullptr, false},
                          {&project, nullptr, &projectConfig, true}};
  MergedOptions m = MergeLevelOptions(levels, Platform::linux_);
  std::string out;
  AppendCFlags(&m, false, true, out);
  // The same folder named at two levels is written twice.
  EXPECT_EQ(out,
            " \\\n\t\t\t -I$(call quote_path,f_own2)"
            " \\\n\t\t\t -I$(call quote_path,f_own1)"
            " \\\n\t\t\t -I$(call quote_path,p_own)"
            " \\\n\t\t\t -I$(call quote_path,p_cfg)"
            " \\\n\t\t\t -I$(call quote_path,p_own)");
}

TEST(FlagSets, NearerFalseKeepsFartherTrueAway) {
  ProjectOptions project;
  project.debug = SetBool::true_;
  project.optimization = OptimizationStrategy::speed;
  ProjectOptions file;
  // False ends the search for debug at the file, so the project's true is not reached, and the
  // merged value is unset rather than false. The file says nothing about optimisation, so the
  // project's speed still comes through.
  file.debug = SetBool::false_;
  OptionLevel levels[] = {{&file, nullptr, nullptr, false}, {&project, nullptr, nullptr, true}};
  MergedOptions m = MergeLevelOptions(levels, Platform::linux_);
  EXPECT_EQ(m.debug, SetBool::unset);
  EXPECT_EQ(m.optimization, OptimizationStrategy::speed);
}

TEST(FlagSets, ConfigurationPlatformEntryWins) {
  ProjectOptions project;
  project.warnings = WarningsOption::normal;
  ProjectConfig config;
  config.name = "Release";
  // Three levels of priority meet here. On linux the configuration's platform entry gives none;
  // win32 has no entry and falls back to the configuration's own options, all. The project's
  // normal is hidden in both cases.
  std::optional<PlatformList> cp(PlatformList{});
  auto o = std::make_unique<ProjectOptions>();
  o->warnings = WarningsOption::none;
  cp->push_back(PlatformWith("LINUX", std::move(o)));
  config.setPlatforms(std::move(cp));
  auto co = std::make_unique<ProjectOptions>();
  co->warnings = WarningsOption::all;
  config.setOptions(std::move(co));
  OptionLevel levels[] = {{&project, nullptr, &config, true}};
  EXPECT_EQ(MergeLevelOptions(levels, Platform::linux_).warnings, WarningsOption::none);
  EXPECT_EQ(MergeLevelOptions(levels, Platform::win32).warnings, WarningsOption::all);
}

// Number 1 belongs to the project's text and further texts count up from 2, with a repeated text
// getting its old number back. Variable names run one behind: set 2 is CUSTOM1, set 3 is CUSTOM2.
TEST(FlagSets, SetNumbering) {
  FlagSetMap sets;
  EXPECT_EQ(sets.AddProjectText(""), 1);
  EXPECT_EQ(sets.AddText(""), 1);
  EXPECT_EQ(sets.AddText(" a"), 2);
  EXPECT_EQ(sets.AddText(" b"), 3);
  EXPECT_EQ(sets.AddText(" a"), 2);
  std::string f;
  OutputCustomFlags(f, "VXFLAGS", sets);
  EXPECT_EQ(f, "CUSTOM1_VXFLAGS = a\n\nCUSTOM2_VXFLAGS = b\n\n");
  // A project text that is not empty is appended to the plain variable with +=, while an empty
  // one, as above, writes no line.
  FlagSetMap c;
  c.AddProjectText(" p");
  EXPECT_EQ(c.AddText(" p"), 1);
  f.clear();
  OutputCustomFlags(f, "PRJ_CFLAGS", c);
  EXPECT_EQ(f, "PRJ_CFLAGS += p\n\n");
  FlagSetOfNode of;
  // The map is keyed by address, so these integers merely supply three distinct ones. The address
  // of d is not entered, and its reference falls back to the plain variable, as for set 1.
  int a = 0, b = 0, d = 0;
  of[&a] = 1;
  of[&b] = 3;
  f.clear();
  OutputFlagsVariableReference(of, &a, "PRJ_CFLAGS", f);
  OutputFlagsVariableReference(of, &b, "PRJ_CFLAGS", f);
  OutputFlagsVariableReference(of, &d, "VXFLAGS", f);
  EXPECT_EQ(f, " $(PRJ_CFLAGS) $(CUSTOM2_PRJ_CFLAGS) $(VXFLAGS)");
}

}  // namespace
