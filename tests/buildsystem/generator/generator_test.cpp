// The makefile generator and the compiler make include: golden files of the
// fixture projects, the cases around them, the configurations folder and
// the write failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "buildsystem/compilercf.h"
#include "buildsystem/logsink.h"
#include "buildsystem/makefile.h"
#include "buildsystem/maketext.h"
#include "buildsystem/noderules.h"
#include "project/project.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"
#include "tests/buildsystem/generator/genutil.h"

using namespace vide;
namespace fs = std::filesystem;
using vide::testing::kMakefileFixtures;
using vide::testing::LoadFixture;
using vide::testing::ProjectFromText;
using vide::testing::ReadFile;
using vide::testing::TempDir;
using vide::testing::WriteFile;

namespace {

// Built from an inline variable of genutil.h. The header's definition comes first in this
// translation unit, so it is initialized before this constant reads it.
const fs::path kGolden = kMakefileFixtures / "golden";

// Compares with the golden file; VARDO_UPDATE_GOLDEN=1 rewrites it instead
// (read every rewritten file before committing it).
void ExpectGolden(const std::string& text, const std::string& goldenName) {
  // The file name is the caller's, so the golden files of all fixtures and compilers share one
  // folder and their names must differ from each other.
  const fs::path golden = kGolden / goldenName;
  // The variable only has to be present, whatever its value, even 0 or nothing. A run with it set
  // compares nothing here, so its golden checks prove nothing until the tests run again without
  // it.
  if (std::getenv("VARDO_UPDATE_GOLDEN")) {
    WriteFile(golden, text);
    return;
  }
  // A fatal assertion leaves only this helper. The calling test goes on, so a test with two golden
  // files reports on both.
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(text, ReadFile(golden)) << "differs from " << golden;
}

// Generates in memory, without touching the disk. A refused makefile is recorded as a failure and
// comes back as an empty string, so the caller carries on without reading an empty optional. Tests
// that expect a refusal must call MakefileText themselves.
std::string Text(const Project& project, const ProjectConfig* config, LogSink* log = nullptr) {
  MakefileOptions options;
  options.log = log;
  std::optional<std::string> text = MakefileText(project, config, options);
  EXPECT_TRUE(text);
  return text.value_or(std::string());
}

// An exact search, with no trimming. Pieces that begin with a tab or end with a line break thereby
// also check that a text is a recipe line, or that nothing follows it on its line.
bool Has(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

struct GoldenCase {
  const char* fixture;
  const char* config;  // "" for the project level
};

class GoldenMakefile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenMakefile, MatchesByteForByte) {
  const GoldenCase c = GetParam();
  auto project = LoadFixture(kMakefileFixtures / c.fixture / (std::string(c.fixture) + ".vpj"), c.config);
  ASSERT_TRUE(project);
  // An empty name selects the project level as a null configuration.
  const ProjectConfig* config = *c.config ? project->FindConfig(c.config) : nullptr;
  // A misspelled configuration name would also give null, and the project-level makefile would
  // then be compared under a wrong premise. Comparing the two conditions stops the test: for
  // "Debug" both sides must be true, for "" both false.
  ASSERT_EQ(config != nullptr, *c.config != 0);
  // The golden name comes from the code under test, so a change in how makefiles are named shows
  // up as a missing golden file.
  ExpectGolden(Text(*project, config), GetMakefileName(*project, config));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenMakefile,
                         ::testing::Values(GoldenCase{"cexe", "Debug"}, GoldenCase{"cexe", "Release"},
                                           GoldenCase{"perfile", "Debug"}, GoldenCase{"shared", "Release"},
                                           GoldenCase{"static", "Release"}, GoldenCase{"static", ""},
                                           GoldenCase{"vxapp", "Debug"}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique. {"cexe", "Debug"} gives cexe_Debug,
                           // while {"static", ""} gives plain static, with no trailing underscore.
                           return std::string(info.param.fixture) + (*info.param.config ? "_" : "") +
                                  info.param.config;
                         });

// A configuration that departs from the defaults in many fields, with values that are awkward to
// write into a makefile: folders and a define with blanks, mixed slashes, and one flag entry that
// holds an option together with its argument.
std::shared_ptr<CompilerConfig> RichCompiler() {
  auto c = MakeDefaultCompiler("New Compiler", false);
  c->setExecutableFileExt("bin");
  c->setGnuToolchainPrefix("x86_64-linux-gnu-");
  c->setLdCommand("ld.gold");
  c->resourcesDotVak = true;
  c->noStripTarget = true;
  // The value mixes both kinds of slash on purpose: the golden test expects forward slashes in the
  // text and this exact string still in the object.
  c->setEnvironmentVars({NamedString("SDK_ROOT", "C:\\sdk/lib\\x64"), NamedString("PLAIN", "value")});
  c->setIncludeDirs({"/opt/my sdk/include"});
  c->setPrepDirectives({"SDK=1", "MSG=two words"});
  c->setLibraryDirs({"/opt/my sdk/lib"});
  c->setExcludeLibs({"pthread", "dl"});
  c->setVxcompilerFlags({"-strict"});
  c->setCompilerFlags({"-pipe", "-include config.h"});
  c->setCxxFlags({"-std=c++17"});
  c->setLinkerFlags({"--as-needed"});
  return c;
}

TEST(GoldenCompilerCf, DefaultAndRichConfigurations) {
  auto plain = MakeDefaultCompiler(defaultCompilerName, true);
  ExpectGolden(CompilerCfText(*plain, false), CompilerCfFileName(*plain));
  auto rich = RichCompiler();
  ExpectGolden(CompilerCfText(*rich, true), CompilerCfFileName(*rich));
  // The environment value is written with slashes and kept as it was.
  ASSERT_TRUE(rich->environmentVars()[0].string);
  // Read after CompilerCfText has run, so a conversion done in place on the configuration would be
  // caught here.
  EXPECT_EQ(*rich->environmentVars()[0].string, "C:\\sdk/lib\\x64");
  EXPECT_TRUE(Has(CompilerCfText(*rich, true), "export SDK_ROOT := C:/sdk/lib/x64\n"));
}

TEST(CompilerCf, NamesAndToolLines) {
  struct Case {
    const char* name;
    Platform platform;
    const char* file;
    const char* makeName;
  };
  // The leading run of capitals becomes lower case and the characters make or a shell could
  // misread become underscores, one for one. In "GCC 12 (cross)", GCC turns into gcc, and both
  // blanks and both parentheses into underscores: gcc_12__cross_. In "New Compiler" only the N
  // changes. Dots, plus signs and hyphens stay. An unknown platform is expected to give the linux
  // prefix.
  const Case cases[] = {
      {"Default", Platform::win32, "win32-default.cf", "default"},
      {"Default", Platform::unknown, "linux-default.cf", "default"},
      {"New Compiler", Platform::linux_, "linux-new_Compiler.cf", "new_Compiler"},
      {"GCC 12 (cross)", Platform::linux_, "linux-gcc_12__cross_.cf", "gcc_12__cross_"},
      {"a#b$c:d%e", Platform::linux_, "linux-a_b_c_d_e.cf", "a_b_c_d_e"},
      {"clang-15.0+x", Platform::linux_, "linux-clang-15.0+x.cf", "clang-15.0+x"},
  };
  for (const Case& c : cases) {
    auto compiler = MakeDefaultCompiler(c.name, false);
    compiler->targetPlatform = c.platform;
    EXPECT_EQ(CompilerCfFileName(*compiler), c.file) << c.name;
    EXPECT_EQ(CompilerNameForMake(c.name), c.makeName) << c.name;
  }

  auto compiler = MakeDefaultCompiler("Default", true);
  // The second argument decides the form of the VXP line: false gives the plain tool, true the
  // conditional that can start the debugger.
  const std::string withoutVx = CompilerCfText(*compiler, false);
  EXPECT_TRUE(Has(withoutVx, "VXP := vxp\n"));
  EXPECT_FALSE(Has(withoutVx, "VXP_DEBUG"));
  EXPECT_TRUE(Has(withoutVx, "E := $(if $(WINDOWS_TARGET),.exe,)\n"));
  EXPECT_TRUE(Has(withoutVx, "CFLAGS += -fmessage-length=0"));
  const std::string withVx = CompilerCfText(*compiler, true);
  EXPECT_TRUE(Has(withVx, "VXP := $(if $(VXP_DEBUG),vardo-ide -debug-start"));
  // The message-length flag is written for the default gcc command and is expected to vanish once
  // another compiler command is set.
  compiler->setCcCommand("tcc");
  EXPECT_FALSE(Has(CompilerCfText(*compiler, false), "-fmessage-length=0"));

  // A tool command with a line break would end the assignment: the default is used.
  compiler->setCcCommand("gcc\nall:; rm -rf /");
  // The planted command is only searched for in the generated text; this test never runs make.
  CollectingLogSink log;
  const std::string broken = CompilerCfText(*compiler, false, &log);
  EXPECT_FALSE(Has(broken, "rm -rf"));
  EXPECT_TRUE(Has(broken, "CC := $(CCACHE_COMPILE)$(DISTCC_COMPILE)$(GCC_PREFIX)gcc$(_SYSROOT)"));
  EXPECT_FALSE(log.lines.empty());
}

TEST(CompilerConfigsDir, ProjectAndIdeFolders) {
  TempDir tmp;
  const std::string dir = (tmp.path() / "my proj").string();
  auto project = ProjectFromText(tmp.path() / "my proj", R"({"version": 0.2, "files": []})");
  ASSERT_TRUE(project);
  std::string out;
  // False means the project names no folder of its own, yet the out string is still filled, with
  // the project folder.
  EXPECT_FALSE(GetCompilerConfigsDir(*project, out, false, false));
  EXPECT_EQ(out, dir + "/");
  EXPECT_FALSE(GetCompilerConfigsDir(*project, out, false, true));
  EXPECT_EQ(out, "");

  // This variant falls back further: the project's own folder, then the one in the settings, then
  // .configs. It therefore returns true even for a project that sets nothing.
  EXPECT_TRUE(GetIDECompilerConfigsDir(*project, out, false, false));
  EXPECT_EQ(out, dir + "/.configs/");
  EXPECT_TRUE(GetIDECompilerConfigsDir(*project, out, true, true));
  EXPECT_EQ(out, ".configs/");
  EXPECT_TRUE(GetIDECompilerConfigsDir(*project, out, true, false));
  EXPECT_EQ(out, EscapeForMake(dir, false, true) + "/.configs/");

  IDESettings settings;
  settings.setCompilerConfigsDir("../shared cf");
  // Taken from "my proj", "../shared cf" leads to a sibling in the temporary folder. The expected
  // text is put together with EscapeForMake because the temporary path differs between runs.
  EXPECT_TRUE(GetIDECompilerConfigsDir(*project, out, true, true, &settings));
  EXPECT_EQ(out, EscapeForMake(tmp.path().string(), false, true) + "/shared\\ cf/");  // outside: stays absolute
  settings.setCompilerConfigsDir("build/cf");
  EXPECT_TRUE(GetIDECompilerConfigsDir(*project, out, false, true, &settings));
  EXPECT_EQ(out, "build/cf/");

  project->setCompilerConfigsDir("cf dir");
  EXPECT_TRUE(GetCompilerConfigsDir(*project, out, true, true));
  EXPECT_EQ(out, "cf\\ dir/");
  // Unlike the two functions above, this one gives the plain path, unescaped and without a
  // trailing slash.
  EXPECT_EQ(CompilerConfigsDirectory(*project), dir + "/cf dir");
}

TEST(CompilerConfigsDir, WritersCreateTheFolderAndLeaveAnExistingOneAlone) {
  TempDir tmp;
  auto project = ProjectFromText(tmp.path(), R"({"version": 0.2, "files": []})");
  ASSERT_TRUE(project);
  auto compiler = MakeDefaultCompiler("Default", true);
  const fs::path configs = tmp.path() / ".configs";
  // The folder does not exist yet, so this call has to create it; the next one finds it in place.
  ASSERT_TRUE(GenerateCrossPlatformMk(*project));
  ASSERT_TRUE(GenerateCompilerCf(*project, *compiler, false));
  EXPECT_EQ(ReadFile(configs / "crossplatform.mk"), std::string(CrossPlatformMkText()));
  EXPECT_EQ(ReadFile(configs / "linux-default.cf"), CompilerCfText(*compiler, false));
  EXPECT_NE(CrossPlatformMkText().find("quote_path"), std::string_view::npos);

  // An existing folder keeps its permission bits; a given source is copied as it is.
  fs::permissions(configs, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // Read back from the disk instead of assumed, so the later comparison uses what the file system
  // really stored.
  const auto before = fs::status(configs).permissions();
  const std::string source = "# the application's copy\n";
  ASSERT_TRUE(GenerateCrossPlatformMk(*project, &source));
  EXPECT_EQ(fs::status(configs).permissions(), before);
  EXPECT_EQ(ReadFile(configs / "crossplatform.mk"), source);

  // The project's own folder, nested, is created with its parents.
  project->setCompilerConfigsDir("build/cf");
  ASSERT_TRUE(GenerateCompilerCf(*project, *compiler, true));
  EXPECT_TRUE(fs::exists(tmp.path() / "build/cf/linux-default.cf"));

  // A file where the folder should be: both writers fail and say why.
  WriteFile(tmp.path() / "blocked", "x");
  project->setCompilerConfigsDir("blocked");
  std::string error;
  EXPECT_FALSE(GenerateCrossPlatformMk(*project, nullptr, nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(GenerateCompilerCf(*project, *compiler, false, nullptr, nullptr, &error));
  EXPECT_EQ(ReadFile(tmp.path() / "blocked"), "x");
}

TEST(GenerateMakefile, WritesBesideTheProjectAndClearsTheFlagOnlyOnSuccess) {
  TempDir tmp;
  auto project = ProjectFromText(tmp.path(), R"({"version": 0.2, "moduleName": "m",
      "configurations": [ { "name": "Debug" } ], "files": [ "a.c" ]})", "Debug");
  ASSERT_TRUE(project);
  ProjectConfig* config = project->config();
  ASSERT_TRUE(config);
  // Set by hand so that the clearing after a successful write can be seen.
  config->makefileModified = true;
  ASSERT_TRUE(GenerateMakefile(*project, nullptr, false, nullptr, config));
  EXPECT_FALSE(config->makefileModified);
  const fs::path written = tmp.path() / "p-Debug.Makefile";
  EXPECT_EQ(ReadFile(written), Text(*project, config));

  // A folder that does not exist: false, nothing written, the flag stays set.
  config->makefileModified = true;
  std::string error;
  const std::string missing = (tmp.path() / "missing/x.Makefile").string();
  EXPECT_FALSE(GenerateMakefile(*project, missing.c_str(), false, nullptr, config, nullptr, nullptr, &error));
  EXPECT_TRUE(config->makefileModified);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(missing));

  // A name make cannot carry: refused with a message, the old makefile kept.
  const std::string old = ReadFile(written);
  // Loaded under the same folder and project name, so its makefile would be the very
  // p-Debug.Makefile written above. Finding the old content there afterwards proves the refusal
  // came before the file was opened for writing. A colon separates targets from prerequisites in a
  // make rule.
  auto bad = ProjectFromText(tmp.path(), R"({"version": 0.2, "moduleName": "m",
      "configurations": [ { "name": "Debug" } ], "files": [ "a.c", "b:c.c" ]})", "Debug");
  ASSERT_TRUE(bad);
  bad->config()->makefileModified = true;
  CollectingLogSink log;
  EXPECT_FALSE(GenerateMakefile(*bad, nullptr, false, nullptr, bad->config(), nullptr, &log));
  EXPECT_TRUE(bad->config()->makefileModified);
  EXPECT_TRUE(Has(log.Joined(), "b:c.c")) << log.Joined();
  EXPECT_EQ(ReadFile(written), old);

  // Without a configuration the makefile is named after the project alone.
  ASSERT_TRUE(GenerateMakefile(*project, nullptr, false, nullptr, nullptr));
  EXPECT_TRUE(Has(ReadFile(tmp.path() / "p.Makefile"), "CONFIG := common\n"));
}

TEST(GenerateMakefile, FolderAndNameCases) {
  TempDir tmp;
  // The options text is pasted in after targetFileName, so it must be bare JSON members without a
  // comma at either end. Each present piece must occur in the makefile and no absent piece may.
  struct Case {
    const char* options;
    const char* config;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  // Texts with $(CONFIG) right before a quote need the R"j( delimiter, since )" would end a plain
  // raw string. In the first case both folders are the project folder, so objdir has an empty
  // recipe and nothing creates or removes it. In the last, JSON turns each doubled backslash into
  // one, and the makefile gets obj/win/dir/.
  const Case cases[] = {
      {R"("objectsDirectory": ".", "targetDirectory": ".")", "MemoryGuard",
       {"CONFIG := memoryGuard\n", "OBJ := ./\n", "objdir:\n\n", "realclean: clean\n\t$(call rmdir,$(OBJ))\n"},
       {"$(call mkdir,$(OBJ))", "$(call rmdir,obj/,say)", "targetdir", "rmr"}},
      {R"j("objectsDirectory": "../build/$(CONFIG)")j", "Debug",
       {"OBJ := ../build/$(CONFIG)/\n", "objdir:\n\t$(if $(wildcard $(OBJ)),,$(call mkdir,$(OBJ)))\n"},
       {"$(call rmdir,obj/,say)"}},
      {R"j("objectsDirectory": "obj", "targetDirectory": "../bin")j", "Debug",
       {"targetdir:\n\t$(if $(wildcard ../bin),,$(call mkdir,../bin))\n", "\t$(call rmdir,../bin)\n"},
       {}},
      {R"("objectsDirectory": "Out/Objs", "targetDirectory": "out/objs")", "Debug",
       {"TARGET = out/objs/app$(OUT)\n", "all: objdir $(TARGET)\n"},
       {"targetdir"}},
      {R"("objectsDirectory": "obj", "targetDirectory": "my bin")", "Debug",
       {".PHONY: all objdir targetdir cleantarget", "targetdir:\n\t$(if $(wildcard my\\ bin),,$(call mkdir,my\\ bin))\n",
        "TARGET = my\\ bin/app$(OUT)\n", "| objdir targetdir\n", "\t$(call rmdir,my\\ bin)\n"},
       {}},
      {R"("objectsDirectory": "obj\\win\\dir")", "Debug", {"OBJ := obj/win/dir/\n"}, {}},
  };
  for (const Case& c : cases) {
    const std::string vpj = std::string(R"({"version": 0.2, "moduleName": "m", "options": { "targetFileName": "app", )") +
                            c.options + R"( }, "configurations": [ { "name": ")" + c.config +
                            R"(" } ], "files": [ "a.c" ]})";
    auto project = ProjectFromText(tmp.path(), vpj, c.config);
    ASSERT_TRUE(project) << vpj;
    const std::string text = Text(*project, project->config());
    for (const char* p : c.present) EXPECT_TRUE(Has(text, p)) << c.options << " lacks " << p << "\n" << text;
    for (const char* a : c.absent) EXPECT_FALSE(Has(text, a)) << c.options << " has " << a;
  }
}

TEST(GenerateMakefile, ConfigurationLibrariesReplaceTheProjectsAndCfDirOutside) {
  TempDir tmp;
  auto project = ProjectFromText(tmp.path() / "p", R"({"version": 0.2, "moduleName": "m",
      "options": { "libraries": [ "projlib" ] },
      "configurations": [ { "name": "Debug", "options": { "libraries": [ "libcfg.so", "extra.a" ] } },
                          { "name": "Release" } ],
      "files": [ "a.c" ]})", "Debug");
  ASSERT_TRUE(project);
  // The configuration's list replaces the project's instead of adding to it: libcfg.so is reduced
  // to the name cfg, extra.a stays a file, and projlib is gone. Release has no list and so
  // inherits projlib.
  const std::string debug = Text(*project, project->FindConfig("Debug"));
  EXPECT_TRUE(Has(debug, "ifndef STATIC_LIBRARY_TARGET\nLIBS += \\\n\t$(call _L,cfg) $(call quote_path,extra.a)\n"
                        "_LINK_LIBS += cfg\n_LINK_FILES += extra.a\nendif\n")) << debug;
  EXPECT_FALSE(Has(debug, "projlib"));
  EXPECT_TRUE(Has(Text(*project, project->FindConfig("Release")), "$(call _L,projlib)"));
  EXPECT_TRUE(Has(debug, "_CF_DIR = .configs/\n"));

  IDESettings settings;
  settings.setCompilerConfigsDir("../configs");
  MakefileOptions options;
  // Options keep only a pointer, so the settings object must outlive every MakefileText call
  // below.
  options.settings = &settings;
  // A folder from the settings that lies outside the project is written as the variable CF_DIR,
  // not as a path. Once the project names the same folder itself, that takes precedence and is
  // written out relative.
  EXPECT_TRUE(Has(MakefileText(*project, nullptr, options).value(), "_CF_DIR = $(CF_DIR)\n"));
  project->setCompilerConfigsDir("../configs");
  EXPECT_TRUE(Has(MakefileText(*project, nullptr, options).value(), "_CF_DIR = ../configs/\n"));
  options.crossPlatformMkPath = "/usr/share/vardo/crossplatform.mk";
  EXPECT_TRUE(Has(MakefileText(*project, nullptr, options).value(), "include /usr/share/vardo/crossplatform.mk\n"));
}

TEST(GenerateMakefile, LongListsAreWrittenInPartsAndEveryUseNamesEachPart) {
  TempDir tmp;
  std::string files;
  // The 120 Vx names alone add up to 3490 characters (10 of 28, 90 of 29, 20 of 30), enough for
  // the second part the checks below expect.
  for (int i = 0; i < 120; ++i) {
    files += "\"module_with_a_long_name_" + std::to_string(i) + ".vx\", ";
    files += "\"c_source_with_a_long_name_" + std::to_string(i) + ".c\", ";
  }
  // Closes the list without a comma, because JSON allows none after the last element.
  files += "\"last.c\"";
  auto project = ProjectFromText(tmp.path(), R"({"version": 0.2, "moduleName": "big", "files": [ )" + files + " ]}");
  ASSERT_TRUE(project);
  const std::string text = Text(*project, nullptr);
  // Mostly second parts are looked for, as a rule that knew only the first would leave objects out
  // of the link list or behind after a clean.
  for (const char* p :
       {"_VXSOURCES = $(_VXSOURCES1) $(_VXSOURCES2)", "VXSOURCES2 = $(call shwspace,$(_VXSOURCES2))\n",
        "_COBJECTS2 = $(addprefix $(OBJ),$(patsubst %.vx,%$(C),$(notdir $(_VXSOURCES2))))\n",
        "BOWLS2 = $(call shwspace,$(_BOWLS2))\n", "_OBJECTS = $(_OBJECTS1) $(_OBJECTS2)",
        "\t$(call addtolistfile,$(_OBJECTS2),$(OBJ)objects.lst)\n",
        "\t$(call addtolistfile,$(VXOBJECTS2),$(OBJ)objects.lst)\n",
        "\t$(call addtolistfile,$(SYMBOLS2),$(OBJ)symbols.lst)\n", "\t$(call rm,$(_OBJECTS2))\n",
        "\t$(call rm,$(_SYMBOLS2))\n", "\t$(call rm,$(_VXOBJECTS1))\n"})
    EXPECT_TRUE(Has(text, p)) << p;
}

TEST(GenerateMakefile, OptionTextsThatCannotBeWrittenAreRefused) {
  TempDir tmp;
  // In a raw string \n is two characters; the JSON reader turns them into the real line break,
  // which would end the assignment or add a command of its own. The third text opens a quote and
  // never closes it.
  for (const char* options : {R"("compilerOptions": [ "-O2\nall:" ])", R"("prebuildCommands": [ "echo a\nrm -rf x" ])",
                              R"("compilerOptions": [ "-DX='unfinished" ])"}) {
    auto project = ProjectFromText(
        tmp.path(), std::string(R"({"version": 0.2, "moduleName": "m", "options": { )") + options +
                        R"( }, "configurations": [ { "name": "Debug" } ], "files": [ "a.c" ]})",
        "Debug");
    ASSERT_TRUE(project);
    CollectingLogSink log;
    MakefileOptions o;
    o.log = &log;
    // An empty optional is the expected answer here, and the log has to give a reason.
    EXPECT_FALSE(MakefileText(*project, project->config(), o)) << options;
    EXPECT_FALSE(log.lines.empty()) << options;
  }
  // A define with a space and a shell metacharacter stays one quoted word.
  auto project = ProjectFromText(tmp.path(), R"({"version": 0.2, "moduleName": "m",
      "options": { "compilerOptions": [ "-DMSG=\"two words\" -DX=1;touch\\ pwned" ] }, "files": [ "a.c" ]})");
  ASSERT_TRUE(project);
  // The one string is split as a shell would split it, then each word is quoted again: the quotes
  // around two words and the backslash before the blank are used up, and the semicolon ends up
  // inside single quotes.
  EXPECT_TRUE(Has(Text(*project, nullptr), "CFLAGS += \\\n\t '-DMSG=two words' '-DX=1;touch pwned'\n"));
}

}  // namespace
