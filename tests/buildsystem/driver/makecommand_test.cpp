/*
 * Pins the exact command lines composed for make, as quoted text and as an argument vector,
 * together with the gcc version check and the splitting of command text into words. The
 * composition tests start from one minimal invocation, change a few fields and compare the whole
 * result, so the order of the arguments and even the double blanks are part of what they check.
 * The probe test needs a gcc and a g++ of 4.8 or later on the machine; the other tests work on
 * values in memory.
 */
#include "buildsystem/driver/makecommand.h"

#include <gtest/gtest.h>

#include "settings/compilerconfig.h"

namespace vide {
namespace {

// Fields not set here keep their defaults, and the tables rely on that: one job (-j1), no ARCH, no
// TARGET_PLATFORM, normal output and compile mode.
MakeInvocation Plain() {
  MakeInvocation m;
  m.makeCommand = "make";
  m.cfDir = "cf/";
  m.compilerName = "default";
  m.projectDir = "/p/demo";
  m.makefilePath = "/p/demo/demo-debug.Makefile";
  return m;
}

// The two blanks after -j1 stay whether targets follow or not: "-j1  -C" without any, "-j1
// install -C" with one. A bit depth of 16 still writes ARCH=, but with no value, while an unset
// one leaves the word out.
TEST(MakeCommand, CompositionTable) {
  struct Case {
    const char* name;
    void (*change)(MakeInvocation&);
    const char* text;
  } cases[] = {
      {"whole build, nothing optional", [](MakeInvocation&) {},
       "make CF_DIR=\"cf/\" COMPILER=default -j1  -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"bit depth 32", [](MakeInvocation& m) { m.bitDepth = 32; },
       "make CF_DIR=\"cf/\" ARCH=32 COMPILER=default -j1  -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"bit depth 64", [](MakeInvocation& m) { m.bitDepth = 64; },
       "make CF_DIR=\"cf/\" ARCH=64 COMPILER=default -j1  -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"other bit depth", [](MakeInvocation& m) { m.bitDepth = 16; },
       "make CF_DIR=\"cf/\" ARCH= COMPILER=default -j1  -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"foreign platform", [](MakeInvocation& m) { m.targetPlatform = "win32"; },
       "make CF_DIR=\"cf/\" TARGET_PLATFORM=win32 COMPILER=default -j1  -C \"/p/demo\" -f "
       "\"/p/demo/demo-debug.Makefile\""},
      {"valgrind, nostrip, carets, jobs, ccache, distcc",
       [](MakeInvocation& m) {
         // The six flags surface at three places: DISABLED_POOLING=1 before COMPILER, NOSTRIP=y
         // and the caret flags after it, CCACHE=y and DISTCC=y after the job count.
         m.useValgrind = m.noStripTarget = m.ccNoCaret = m.cxxNoCaret = m.ccacheEnabled = m.distccEnabled = true;
         m.numJobs = 8;
       },
       "make CF_DIR=\"cf/\" DISABLED_POOLING=1 COMPILER=default NOSTRIP=y "
       "GCC_CC_FLAGS=-fno-diagnostics-show-caret GCC_CXX_FLAGS=-fno-diagnostics-show-caret -j8 CCACHE=y DISTCC=y  "
       "-C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"-j0 is never passed", [](MakeInvocation& m) { m.numJobs = 0; },
       "make CF_DIR=\"cf/\" COMPILER=default -j1  -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"install", [](MakeInvocation& m) { m.targets = {"install"}; },
       "make CF_DIR=\"cf/\" COMPILER=default -j1  install -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\""},
      {"selected nodes, verbose", [](MakeInvocation& m) {
         m.targets = {"obj/a.o", "obj/b.o"};
         // Verbose puts V=1 between the project folder and -f; justPrint puts -n at the same
         // place.
         m.outputMode = BuildOutputMode::verbose;
       },
       "make CF_DIR=\"cf/\" COMPILER=default -j1  obj/a.o obj/b.o -C \"/p/demo\" V=1 -f "
       "\"/p/demo/demo-debug.Makefile\""},
      {"just print", [](MakeInvocation& m) { m.outputMode = BuildOutputMode::justPrint; },
       "make CF_DIR=\"cf/\" COMPILER=default -j1  -C \"/p/demo\" -n -f \"/p/demo/demo-debug.Makefile\""},
      {"tools debug: no ccache or distcc", [](MakeInvocation& m) {
         m.mode = SingleFileCompileMode::debugCompile;
         // Both launchers are switched on so that their absence from the expected text proves the
         // mode drops them. The mode also brings --always-make and -n, although outputMode stays
         // normal.
         m.ccacheEnabled = m.distccEnabled = true;
         m.targets = {"obj/a.c"};
       },
       "make VXC_DEBUG=y CF_DIR=\"cf/\" COMPILER=default --always-make -j1  obj/a.c -C \"/p/demo\" -n -f "
       "\"/p/demo/demo-debug.Makefile\""},
      {"precompile and symbols modes", [](MakeInvocation& m) { m.mode = SingleFileCompileMode::debugPrecompile; },
       "make VXP_DEBUG=y CF_DIR=\"cf/\" COMPILER=default --always-make -j1  -C \"/p/demo\" -n -f "
       "\"/p/demo/demo-debug.Makefile\""},
  };
  for (const Case& c : cases) {
    // Each row changes a new base, so no row depends on the ones before it.
    MakeInvocation m = Plain();
    c.change(m);
    EXPECT_EQ(c.text, ComposeMakeCommand(m).text) << c.name;
  }
}

// Each element holds one argument whole, so the blank in "/p/my demo" needs no quotes, unlike in
// the text form. The backslash in cfDir is part of the value and has to come through unchanged.
TEST(MakeCommand, ArgumentVectorCarriesValuesUnquoted) {
  MakeInvocation m = Plain();
  m.cfDir = "../my\\ configs/";
  m.projectDir = "/p/my demo";
  m.makefilePath = "/p/my demo/x.Makefile";
  m.bitDepth = 64;
  m.targetPlatform = "macos";
  m.mode = SingleFileCompileMode::debugGenerateSymbols;
  m.targets = {"install"};
  std::vector<std::string> expected = {"make",        "VXS_DEBUG=y",   "CF_DIR=../my\\ configs/",
                                       "TARGET_PLATFORM=macos", "ARCH=64", "COMPILER=default",
                                       "--always-make", "-j1",         "install",
                                       "-C",          "/p/my demo",    "-n",
                                       "-f",          "/p/my demo/x.Makefile"};
  EXPECT_EQ(expected, ComposeMakeCommand(m).argv);
}

// The job count, ccache and valgrind are set to show that these commands leave them out: no -j4,
// CCACHE=y or DISABLED_POOLING=1 appears. The bit depth still does.
TEST(MakeCommand, ObjDirAndClean) {
  MakeInvocation m = Plain();
  m.bitDepth = 32;
  m.numJobs = 4;
  m.ccacheEnabled = true;
  m.useValgrind = true;
  EXPECT_EQ("make CF_DIR=\"cf/\" ARCH=32 COMPILER=default objdir -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\"",
            ComposeObjDirCommand(m).text);
  EXPECT_EQ("make CF_DIR=\"cf/\" ARCH=32 COMPILER=default clean -C \"/p/demo\" -f \"/p/demo/demo-debug.Makefile\"",
            ComposeCleanCommand(m, CleanType::clean).text);
  m.outputMode = BuildOutputMode::verbose;
  EXPECT_EQ("make CF_DIR=\"cf/\" ARCH=32 COMPILER=default realclean -C \"/p/demo\" V=1 -f "
            "\"/p/demo/demo-debug.Makefile\"",
            ComposeCleanCommand(m, CleanType::realClean).text);
  m.outputMode = BuildOutputMode::justPrint;
  CommandLine target = ComposeCleanCommand(m, CleanType::cleanTarget);
  EXPECT_EQ("make CF_DIR=\"cf/\" ARCH=32 COMPILER=default cleantarget -C \"/p/demo\" -n -f "
            "\"/p/demo/demo-debug.Makefile\"",
            target.text);
  // make, CF_DIR, ARCH and COMPILER take indexes 0 to 3, so the target is at 4; without a bit
  // depth it would move to 3.
  EXPECT_EQ("cleantarget", target.argv[4]);
}

// The expectations hold for a Linux host, where linux_ gives the same empty text as no platform at
// all. The macos value is spelled "apple" here.
TEST(MakeCommand, TargetPlatformOnlyWhenNotTheHost) {
  CompilerConfig c;
  EXPECT_EQ("", TargetPlatformText(c));
  c.targetPlatform = vardo::com::Platform::linux_;
  EXPECT_EQ("", TargetPlatformText(c));
  c.targetPlatform = vardo::com::Platform::win32;
  EXPECT_EQ("win32", TargetPlatformText(c));
  c.targetPlatform = vardo::com::Platform::macos;
  EXPECT_EQ("apple", TargetPlatformText(c));
}

TEST(GccVersion, FirstLineAndVersionInfo) {
  struct Case {
    const char* line;
    GccVersionInfo info;
  } cases[] = {
      {"gcc (GCC) 4.8.1", GccVersionInfo::post4_8},
      {"gcc (Ubuntu/Linaro 4.6.3-1ubuntu5) 4.6.3", GccVersionInfo::pre4_8},
      {"gcc (Debian 12.2.0-14) 12.2.0", GccVersionInfo::post4_8},
      {"gcc version unknown", GccVersionInfo::unknown},
      {"x 4.7.3", GccVersionInfo::pre4_8},
      {"x 0.0", GccVersionInfo::unknown},
  };
  for (const Case& c : cases) {
    // A line without a usable version may give an empty string, which the next line counts as
    // unknown.
    std::string v = VersionFromFirstLine(c.line);
    EXPECT_EQ(c.info, v.empty() ? GccVersionInfo::unknown : GetVersionInfo(v)) << c.line;
  }
  // The border cases: 4.8 itself is already post4_8, and a bare 4 is still pre4_8.
  EXPECT_EQ(GccVersionInfo::post4_8, GetVersionInfo("4.8"));
  EXPECT_EQ(GccVersionInfo::pre4_8, GetVersionInfo("4"));
  EXPECT_EQ(GccVersionInfo::unknown, GetVersionInfo(""));
}

TEST(GccVersion, ProbeRealCompiler) {
  CompilerConfig c;
  auto env = vardo::sys::Environment::FromProcess();
  EXPECT_EQ(GccVersionInfo::unknown, ProbeGccVersion(c, "gcc", env));  // no C compiler command
  c.setCcCommand("gcc");
  EXPECT_EQ(GccVersionInfo::post4_8, ProbeGccVersion(c, "gcc", env));
  EXPECT_EQ(GccVersionInfo::post4_8, ProbeGccVersion(c, "g++", env));
  EXPECT_EQ(GccVersionInfo::unknown, ProbeGccVersion(c, "no-such-compiler-here", env));
  // The prefix takes part in the probe: the same gcc that was recognised above now gives unknown.
  c.setGnuToolchainPrefix("no-such-prefix-");
  EXPECT_EQ(GccVersionInfo::unknown, ProbeGccVersion(c, "gcc", env));
}

TEST(SplitCommandWords, ShellLikeGroupingWithoutExpansion) {
  // Two blanks make no empty word, a quote of one kind is plain text inside the other, and the
  // backslash in x\;y goes while the semicolon stays in the word.
  EXPECT_EQ((std::vector<std::string>{"vardo-ide", "-debug-start", "a b", "$HOME", "x;y", "it's", "q\"q"}),
            SplitCommandWords("vardo-ide  -debug-start \"a b\" '$HOME' x\\;y \"it's\" 'q\"q'"));
  // An open quote makes SplitCommandWords give up with no words, while RunArgumentsFromText falls
  // back to cutting at blanks and keeps the quote character in its word.
  EXPECT_TRUE(SplitCommandWords("unterminated \"quote").empty());
  EXPECT_EQ((std::vector<std::string>{"unterminated", "\"quote"}), RunArgumentsFromText("unterminated \"quote"));
  EXPECT_EQ((std::vector<std::string>{"two words", "$HOME", "a;b"}), RunArgumentsFromText("'two words' $HOME a;b"));
  EXPECT_TRUE(RunArgumentsFromText("  ").empty());
}

}  // namespace
}  // namespace vide
