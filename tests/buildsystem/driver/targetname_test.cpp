// The driver's target file name against the generated makefile: make is
// asked for $(TARGET) of a generated makefile, and where the target is built
// on this machine the file is built and looked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/makecommand.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/logsink.h"
#include "buildsystem/makefile.h"
#include "buildsystem/noderules.h"
#include "project/projectfile.h"
#include "settings/compilerconfig.h"
#include "tests/buildsystem/testutil.h"

namespace vide {
namespace {

namespace fs = std::filesystem;
using vardo::com::Platform;

// make's view of a name: "\ " stands for a blank.
std::string Unescaped(std::string s) {
  for (std::size_t at = s.find("\\ "); at != std::string::npos; at = s.find("\\ ", at)) s.erase(at, 1);
  return s;
}

// Keeps together what must live equally long: config points into project, and tmp owns the folder
// the generated files are in. Members are destroyed in reverse order, so the folder goes last.
struct Generated {
  testing::TempDir tmp;
  fs::path dir;
  std::unique_ptr<Project> project;
  ProjectConfig* config = nullptr;
};

// A project from its file text with one C source, and the three files the
// project view writes before a build.
void Generate(Generated& g, const std::string& vpj, const CompilerConfig& compiler) {
  g.dir = g.tmp.path() / "proj";
  // One source serves every target type: main lets it link as an executable, and lib_value gives a
  // library something to hold.
  testing::WriteFile(g.dir / "lib.c", "int lib_value(void) { return 7; }\nint main(void) { return 0; }\n");
  std::string error;
  // The path tells the project where it lies; its content comes from the text passed in, not from
  // a file read at that path.
  g.project = LoadProjectFromText(vpj, (g.dir / "p.vpj").string(), "Release", &error);
  ASSERT_TRUE(g.project) << error;
  // The name must match the configuration in the project text, which is "Release" in all the texts
  // used here.
  g.config = g.project->FindConfig("Release");
  ASSERT_TRUE(GenerateCrossPlatformMk(*g.project, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(GenerateCompilerCf(*g.project, compiler, false, nullptr, nullptr, &error)) << error;
  CollectingLogSink log;
  ASSERT_TRUE(GenerateMakefile(*g.project, nullptr, false, nullptr, g.config, nullptr, &log, &error))
      << error << log.Joined();
}

// Pass the same compiler that Generate was given: platform and compiler name on the command line
// are derived from it, and the generated files were written for it.
MakeInvocation Invocation(const Generated& g, const CompilerConfig& compiler) {
  MakeInvocation m;
  m.makeCommand = "make";
  m.cfDir = CompilerConfigsDirMakeForm(*g.project, nullptr);
  m.targetPlatform = TargetPlatformText(compiler);
  m.compilerName = CompilerNameForMake(compiler.nameText());
  m.projectDir = g.dir.string();
  m.makefilePath = MakefilePath(*g.project, g.config);
  return m;
}

// $(TARGET) as make sees it, through the driver's own command line.
std::string TargetOfMake(const Generated& g, const CompilerConfig& compiler) {
  // Starts from the driver's own command and swaps its goal objdir for print-target, so make
  // evaluates TARGET with exactly the variables the driver passes.
  std::vector<std::string> argv = ComposeObjDirCommand(Invocation(g, compiler)).argv;
  for (std::string& a : argv)
    if (a == "objdir") a = "print-target";
  argv.push_back("--eval=print-target: ; @printf '%s\\n' '$(TARGET)'");
  // Keeps make's messages about entering and leaving folders out of the output, which is compared
  // as a whole.
  argv.push_back("--no-print-directory");
  testing::RunResult r = testing::Run(argv, g.dir);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this function
  // returns a string.
  EXPECT_EQ(0, r.exitCode) << r.output;
  if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
  return Unescaped(r.output);
}

// The pieces are joined as plain text: head and extra bring their own trailing comma when not
// empty, options must not end with one.
std::string Vpj(const std::string& head, const std::string& options, const std::string& extra = {}) {
  return "{ \"version\": 0.2, " + head + " \"options\": { \"targetDirectory\": \"bin\", " + options + " }, " +
         extra + " \"configurations\": [ { \"name\": \"Release\" } ], \"files\": [ \"lib.c\" ] }";
}

// Holds the name against three sources: the literal in the table, $(TARGET) as make evaluates the
// generated makefile, and the overload working from a BuildSubject. Nothing is compiled, so names
// for win32 and macos can be checked without their tools.
TEST(TargetName, AgreesWithTheGeneratedMakefile) {
  const std::string shared = R"("targetType": "sharedLibrary", "targetFileName": "shapes")";
  const std::string exe = R"("targetFileName": "calc")";
  // There is no win32 entry, so the same project stays an executable there and gives calc.exe,
  // while linux gives libcalc.a and macos libcalc.dylib.
  const std::string platforms =
      R"("platforms": [ { "name": "linux", "options": { "targetType": "staticLibrary" } },
                        { "name": "macos", "options": { "targetType": "sharedLibrary" } } ],)";
  // The configuration's platform entry wins over the project's.
  const std::string configPlatforms =
      R"("platforms": [ { "name": "Linux", "options": { "targetType": "staticLibrary" } } ],
         "configurations": [ { "name": "Release", "platforms": [ { "name": "linux",
                               "options": { "targetType": "sharedLibrary" } } ] } ],)";
  // A null extension keeps the compiler's default. An own shared extension goes before the
  // version: shapes with "so2" and version 1.2 gives libshapes.so2.1.2. The row with
  // Platform::unknown takes the host's naming and expects libshapes.so.3, so it counts on a Linux
  // host.
  struct Case {
    const char* what;
    std::string vpj;
    Platform platform;
    const char* sharedExt;
    const char* staticExt;
    const char* exeExt;
    const char* expected;
  } cases[] = {
      {"executable", Vpj(R"("moduleName": "calc",)", exe), Platform::linux_, nullptr, nullptr, nullptr, "calc"},
      {"executable with a blank", Vpj(R"("moduleName": "odd",)", R"("targetFileName": "odd app")"),
       Platform::linux_, nullptr, nullptr, nullptr, "odd app"},
      {"executable extension", Vpj(R"("moduleName": "calc",)", exe), Platform::linux_, nullptr, nullptr, "bin",
       "calc.bin"},
      {"shared, no version", Vpj(R"("moduleName": "shapes",)", shared), Platform::linux_, nullptr, nullptr, nullptr,
       "libshapes.so"},
      {"shared with version", Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)", shared), Platform::linux_,
       nullptr, nullptr, nullptr, "libshapes.so.1.2"},
      {"shared with version, own extension", Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)", shared),
       Platform::linux_, "so2", nullptr, nullptr, "libshapes.so2.1.2"},
      {"shared for the host by default", Vpj(R"("moduleName": "shapes", "moduleVersion": "3",)", shared),
       Platform::unknown, nullptr, nullptr, nullptr, "libshapes.so.3"},
      {"shared for win32: no version", Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)", shared),
       Platform::win32, nullptr, nullptr, nullptr, "shapes.dll"},
      {"shared for macos: no version", Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)", shared),
       Platform::macos, nullptr, nullptr, nullptr, "libshapes.dylib"},
      {"static on linux by platform", Vpj(R"("moduleName": "calc",)", exe, platforms), Platform::linux_, nullptr,
       nullptr, nullptr, "libcalc.a"},
      {"static extension", Vpj(R"("moduleName": "calc",)", exe, platforms), Platform::linux_, nullptr, "lib",
       nullptr, "libcalc.lib"},
      {"executable on win32", Vpj(R"("moduleName": "calc",)", exe, platforms), Platform::win32, nullptr, nullptr,
       nullptr, "calc.exe"},
      {"shared on macos by platform", Vpj(R"("moduleName": "calc",)", exe, platforms), Platform::macos, nullptr,
       nullptr, nullptr, "libcalc.dylib"},
      {"configuration's platform entry",
       "{ \"version\": 0.2, \"moduleName\": \"calc\", \"moduleVersion\": \"2\", \"options\": { \"targetDirectory\": "
       "\"bin\", \"targetFileName\": \"calc\" }, " +
           configPlatforms + " \"files\": [ \"lib.c\" ] }",
       Platform::linux_, nullptr, nullptr, nullptr, "libcalc.so.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto compiler = MakeDefaultCompiler("Default", false);
    compiler->targetPlatform = c.platform;
    if (c.sharedExt) compiler->setSharedLibFileExt(c.sharedExt);
    if (c.staticExt) compiler->setStaticLibFileExt(c.staticExt);
    if (c.exeExt) compiler->setExecutableFileExt(c.exeExt);
    Generated g;
    Generate(g, c.vpj, *compiler);
    // An ASSERT that fails inside Generate returns from Generate alone; without this check the
    // lines below would go on with a project that may be null.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(c.expected, AppendTargetFileName({}, *g.project, *compiler, g.config));
    // The folder is included this time, because $(TARGET) in the makefile carries it: bin/calc for
    // the first row.
    EXPECT_EQ(AppendTargetFileName("bin", *g.project, *compiler, g.config), TargetOfMake(g, *compiler));
    // The subject carries the names taken from the model, so both overloads have to agree or a
    // build would look for a different file than the project names.
    BuildSubject subject = MakeBuildSubject(*g.project, *compiler, g.config, 0, nullptr);
    EXPECT_EQ(c.expected, AppendTargetFileName({}, *compiler, subject));
  }
}

// Built for real: the file the driver names is the one make made; a
// versioned library gets its links beside it, under its own file name.
TEST(TargetName, NamesTheFileMakeBuilds) {
  // Version 1.2 asks for two links, one with the first number, libshapes.so.1, and one without a
  // version, libshapes.so. A static library has none.
  struct Case {
    const char* what;
    std::string vpj;
    const char* expected;
    std::vector<const char*> links;  // made beside the target, leading to it
  } cases[] = {
      {"shared with version",
       Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)",
           R"("targetType": "sharedLibrary", "targetFileName": "shapes", "objectsDirectory": "bin")"),
       "libshapes.so.1.2", {"libshapes.so.1", "libshapes.so"}},
      {"shared with version, target folder apart from the objects, another file name",
       Vpj(R"("moduleName": "shapes", "moduleVersion": "1.2",)",
           R"("targetType": "sharedLibrary", "targetFileName": "geom", "objectsDirectory": "obj",
              "targetDirectory": "bin")"),
       "libgeom.so.1.2", {"libgeom.so.1", "libgeom.so"}},
      {"static on linux by platform",
       Vpj(R"("moduleName": "calc",)", R"("targetFileName": "calc")",
           R"("platforms": [ { "name": "linux", "options": { "targetType": "staticLibrary" } } ],)"),
       "libcalc.a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target platform is left as the default compiler has it, because the result is really
    // built here; the expected names are those of Linux.
    auto compiler = MakeDefaultCompiler("Default", false);
    Generated g;
    Generate(g, c.vpj, *compiler);
    if (::testing::Test::HasFatalFailure()) return;
    // Runs the driver's full command with the real make in the project folder, so the test needs
    // make and a working C compiler.
    testing::RunResult r = testing::Run(ComposeMakeCommand(Invocation(g, *compiler)).argv, g.dir);
    ASSERT_EQ(0, r.exitCode) << r.output;
    const fs::path target = g.dir / AppendTargetFileName("bin", *g.project, *compiler, g.config);
    EXPECT_EQ(g.dir / "bin" / c.expected, target);
    // The name alone proves little; this checks that make put a real file there and not a link.
    EXPECT_TRUE(fs::is_regular_file(target)) << r.output;
    for (const char* link : c.links) {
      // Both checks are needed: equivalent follows links and would also accept a hard link, while
      // is_symlink alone would accept a link leading elsewhere. A link may reach the target
      // through another link.
      EXPECT_TRUE(fs::is_symlink(g.dir / "bin" / link)) << link;
      EXPECT_TRUE(fs::equivalent(g.dir / "bin" / link, target)) << link;
    }
  }
}

}  // namespace
}  // namespace vide
