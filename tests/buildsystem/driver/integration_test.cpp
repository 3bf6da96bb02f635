// The driver with the real make, gcc and ld on generated files: two C
// projects of one workspace (a program in a folder with a blank and the
// shared library it links), their makefiles, crossplatform.mk and .cf files
// written by the generator in a temporary folder, then built, broken,
// cleaned and run through Project::Build, Clean and Run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/makefile.h"
#include "project/projectfile.h"
#include "project/workspace.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"
#include "tests/buildsystem/testutil.h"

namespace vide {
namespace {

namespace fs = std::filesystem;
using vide::testing::ReadFile;
using vide::testing::WriteFile;

struct Pump : BuildPump {
  bool StopRequested() const override { return false; }
};

const char* kGreetVpj = R"j({ "version": 0.2, "moduleName": "greet",
  "options": { "targetType": "sharedLibrary", "targetFileName": "greet", "warnings": "all",
               "objectsDirectory": "obj/$(CONFIG)", "targetDirectory": "bin" },
  "configurations": [ { "name": "Debug", "options": { "debug": true } } ],
  "files": [ "greet.c" ] })j";

const char* kHelloVpj = R"j({ "version": 0.2, "moduleName": "hello",
  "options": { "targetFileName": "hello", "warnings": "all", "console": true,
               "objectsDirectory": "obj/$(CONFIG)", "targetDirectory": "bin",
               "libraryDirs": [ "../greet/bin" ], "libraries": [ "greet" ] },
  "configurations": [ { "name": "Debug", "options": { "debug": true } } ],
  "files": [ "main.c", { "folder": "src", "files": [ "extra.c" ] } ] })j";

// Writes its working folder and its arguments, one a line, to run.txt in
// the folder it was started in (through a rename, so a reader never sees half).
const char* kHelloMain = R"(#include <stdio.h>
#include <unistd.h>
const char* greeting(void);
int extra(void);
int main(int argc, char** argv) {
   char cwd[4096];
   FILE* f = fopen("run.tmp", "w");
   if (!f || !getcwd(cwd, sizeof cwd)) return 1;
   fprintf(f, "%s\n%s %d\n", cwd, greeting(), extra());
   for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
   fclose(f);
   return rename("run.tmp", "run.txt") != 0;
}
)";

const char* kExtraGood = "int extra(void) { return 42; }\n";

class GeneratedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path();
    helloDir = root / "hello app";
    greetDir = root / "greet";
    WriteFile(greetDir / "greet.c", "const char* greeting(void) { return \"hello from greet\"; }\n");
    WriteFile(helloDir / "main.c", kHelloMain);
    WriteFile(helloDir / "src/extra.c", kExtraGood);
    compiler = MakeDefaultCompiler("Default", false);
    compiler->numJobs = 2;
    // The main project comes first.
    hello = &workspace.AddProject(Load(helloDir / "hello.vpj", kHelloVpj));
    greet = &workspace.AddProject(Load(greetDir / "greet.vpj", kGreetVpj));
    ctx.SetWorkspace(workspace);
    ctx.settings = &settings;
  }

  std::unique_ptr<Project> Load(const fs::path& vpj, const char* text) {
    WriteFile(vpj, text);
    std::string error;
    auto p = LoadProject(vpj.string(), "Debug", &error);
    EXPECT_TRUE(p) << error;
    return p;
  }

  // The three files the project view writes before a build.
  void Generate(Project& p) {
    std::string error;
    ASSERT_TRUE(GenerateCrossPlatformMk(p, nullptr, &settings, &error)) << error;
    ASSERT_TRUE(GenerateCompilerCf(p, *compiler, false, &settings, nullptr, &error)) << error;
    CollectingLogSink log;
    ASSERT_TRUE(GenerateMakefile(p, nullptr, false, nullptr, p.config(), &settings, &log, &error))
        << error << log.Joined();
  }

  bool Build(Project& p, BuildType type = BuildType::build, BuildOutputMode mode = BuildOutputMode::normal) {
    sink.lines.clear();
    return ProjectBuild(p, type, nullptr, *compiler, p.config(), 0, mode, SingleFileCompileMode::normal, ctx,
                        &settings);
  }

  bool Clean(Project& p, CleanType type) {
    sink.lines.clear();
    return ProjectClean(p, *compiler, p.config(), 0, type, BuildOutputMode::normal, ctx, &settings);
  }

  fs::path HelloTarget() const { return helloDir / AppendTargetFileName("bin", *hello, *compiler, hello->config()); }

  vide::testing::TempDir tmp;
  fs::path root, helloDir, greetDir;
  IDESettings settings;
  std::shared_ptr<CompilerConfig> compiler;
  Workspace workspace;
  Project* hello = nullptr;
  Project* greet = nullptr;
  CollectingLogSink sink;
  Pump pump;
  WorkspaceBuildContext ctx{sink, pump};
};

TEST_F(GeneratedBuild, BuildsFailsCleansAndRuns) {
  Generate(*greet);
  Generate(*hello);

  // Builds: the library, then the program that links it.
  ASSERT_TRUE(Build(*greet)) << sink.Joined();
  EXPECT_EQ("Compiling...\ngreet.c\nLinking...\n\nlibgreet.so (Debug) - no error, no warning\n", sink.Joined());
  ASSERT_TRUE(Build(*hello)) << sink.Joined();
  EXPECT_EQ("Compiling...\nmain.c\nextra.c\nLinking...\n\nhello (Debug) - no error, no warning\n", sink.Joined());
  EXPECT_EQ(helloDir / "bin/hello", HelloTarget());
  EXPECT_TRUE(fs::is_regular_file(HelloTarget()));
  EXPECT_EQ("Debug", hello->buildConfigName);
  EXPECT_EQ("Default", hello->buildCompilerName);

  // A run build of an up-to-date target: nothing to show, success.
  EXPECT_TRUE(Build(*hello, BuildType::run)) << sink.Joined();
  EXPECT_EQ("", sink.Joined());

  // Run: the workspace's argument text reaches the program word for word,
  // nothing a shell would expand is expanded, and the program starts in the
  // workspace's debug folder with the library's folder on its search path.
  workspace.setDebugDir("run dir");
  workspace.setCommandLineArgs(R"("with space" $HOME a;b `x` *.c 'q"q' \$PATH >out |x)");
  ctx.SetWorkspace(workspace);
  fs::create_directory(helloDir / "run dir");
  ASSERT_TRUE(ProjectRun(*hello, std::string_view(*workspace.commandLineArgs()), *compiler, hello->config(), 0, false,
                         ctx, &settings));
  const fs::path record = helloDir / "run dir/run.txt";
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ((helloDir / "run dir").string() + "\nhello from greet 42\nwith space\n$HOME\na;b\n`x`\n*.c\nq\"q\n$PATH\n"
            ">out\n|x\n",
            ReadFile(record));
  EXPECT_FALSE(fs::exists(helloDir / "run dir/out"));

  // Broken sources: the build fails, and only real diagnostics count (gcc's
  // "In function" and "note:" lines do not).
  struct Case {
    const char* what;
    const char* source;
    std::vector<const char*> shown;
    const char* summary;
  } cases[] = {
      {"warnings and an error",
       "int extra(void)\n{\n   int unused;\n   return g();\n}\nint h(void) { return x; }\n",
       {"   src/extra.c: In function ", "   src/extra.c:4:11: warning: implicit declaration of function ",
        "   src/extra.c:3:8: warning: unused variable ", "   src/extra.c:6:22: error: ",
        "   src/extra.c:6:22: note: each undeclared identifier", "   src/extra.c:6:25: warning: control reaches end"},
       "\nhello (Debug) - 1 error, 3 warnings\n"},
      {"undefined reference",
       "int missing(void);\nint extra(void) { return missing(); }\n",
       {"Linking...\n", "   src/extra.c:2: error: undefined reference to `missing'\n"},
       "\nhello (Debug) - 1 error, no warning\n"},
      {"missing header", "#include \"nothere.h\"\nint extra(void) { return 1; }\n",
       {"   src/extra.c:1:10: fatal error: nothere.h: No such file or directory"},
       "\nhello (Debug) - 1 error, no warning\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(helloDir / "src/extra.c", c.source);
    EXPECT_FALSE(Build(*hello));
    const std::string log = sink.Joined();
    for (const char* s : c.shown) EXPECT_NE(std::string::npos, log.find(s)) << s << "\n" << log;
    EXPECT_EQ(c.summary, sink.lines.back()) << log;
    EXPECT_EQ(std::string::npos, log.find("make")) << log;
  }
  WriteFile(helloDir / "src/extra.c", kExtraGood);
  ASSERT_TRUE(Build(*hello)) << sink.Joined();

  // Clean: target and objects go, nothing of rm or make is shown.
  EXPECT_TRUE(Clean(*hello, CleanType::clean)) << sink.Joined();
  EXPECT_EQ("Deleting target and object files...Target and object files deleted\n", sink.Joined());
  EXPECT_FALSE(fs::exists(HelloTarget()));
  EXPECT_FALSE(fs::exists(helloDir / "obj/debug/main.o"));
  EXPECT_FALSE(fs::exists(helloDir / "obj/debug/extra.o"));
  EXPECT_TRUE(fs::exists(helloDir / "main.c"));

  // Compiling one file after a realclean: the objects folder is made first,
  // and only that file is compiled, with the counts-only summary.
  EXPECT_TRUE(Clean(*hello, CleanType::realClean)) << sink.Joined();
  EXPECT_FALSE(fs::exists(helloDir / "obj/debug"));
  ProjectNode* extra = hello->topNode().FindByRelativePath("src/extra.c", false);
  ASSERT_NE(nullptr, extra);
  sink.lines.clear();
  EXPECT_TRUE(ProjectCompile(*hello, {extra}, *compiler, hello->config(), 0, BuildOutputMode::normal,
                             SingleFileCompileMode::normal, ctx, &settings))
      << sink.Joined();
  EXPECT_EQ("Compiling...\nextra.c\nno error, no warning\n", sink.Joined());
  EXPECT_TRUE(fs::exists(helloDir / "obj/debug/extra.o"));
  EXPECT_FALSE(fs::exists(helloDir / "obj/debug/main.o"));
  EXPECT_FALSE(fs::exists(HelloTarget()));
  // A broken file compiled alone fails with its counts.
  WriteFile(helloDir / "src/extra.c", "int extra(void) { return y; }\n");
  sink.lines.clear();
  EXPECT_FALSE(ProjectCompile(*hello, {extra}, *compiler, hello->config(), 0, BuildOutputMode::normal,
                              SingleFileCompileMode::normal, ctx, &settings));
  EXPECT_EQ("1 error, 1 warning\n", sink.lines.back()) << sink.Joined();
  WriteFile(helloDir / "src/extra.c", kExtraGood);

  // A make that fails is never a success: without the .cf file every kind
  // of build and the clean report the failure.
  fs::remove(helloDir / ".configs" / CompilerCfFileName(*compiler));
  EXPECT_FALSE(Build(*hello, BuildType::run));
  EXPECT_NE(std::string::npos, sink.Joined().find("linux-default.cf: No such file or directory")) << sink.Joined();
  for (BuildOutputMode mode : {BuildOutputMode::raw, BuildOutputMode::verbose, BuildOutputMode::justPrint}) {
    EXPECT_FALSE(Build(*hello, BuildType::build, mode)) << static_cast<int>(mode);
    EXPECT_NE(std::string::npos, sink.Joined().find("Build failed (exit code 2)")) << sink.Joined();
  }
  EXPECT_FALSE(Clean(*hello, CleanType::realClean));
  EXPECT_NE(std::string::npos, sink.Joined().find("Cleaning failed (exit code 2)")) << sink.Joined();
  EXPECT_EQ(std::string::npos, sink.Joined().find("deleted")) << sink.Joined();
}

// The IDE's configurations folder outside the project, with a blank in its
// name: the generator writes there, and make finds it through CF_DIR.
TEST_F(GeneratedBuild, ConfigurationsFolderOutsideTheProject) {
  const fs::path shared = root / "shared cf";
  settings.setCompilerConfigsDir(shared.string());
  Generate(*greet);
  EXPECT_TRUE(fs::exists(shared / "crossplatform.mk"));
  EXPECT_TRUE(fs::exists(shared / CompilerCfFileName(*compiler)));
  EXPECT_FALSE(fs::exists(greetDir / ".configs"));
  ASSERT_TRUE(Build(*greet)) << sink.Joined();
  EXPECT_EQ("Compiling...\ngreet.c\nLinking...\n\nlibgreet.so (Debug) - no error, no warning\n", sink.Joined());
  EXPECT_TRUE(fs::is_regular_file(greetDir / "bin/libgreet.so"));
  EXPECT_TRUE(Clean(*greet, CleanType::realClean)) << sink.Joined();
  EXPECT_FALSE(fs::exists(greetDir / "obj/debug"));
}

}  // namespace
}  // namespace vide
