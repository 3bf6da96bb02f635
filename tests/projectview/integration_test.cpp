// The project view's commands with the real make and gcc on a small C
// project in a temporary folder: the files written before a build, a build,
// a failing build whose error line leads back to the source, a single-file
// compile, cleaning one file and cleaning the project.
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>

#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

class RealBuild : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ::unsetenv("RECORDMAKE_LOG");
    auto& compiler = *host.compilerList[0];
    compiler.setMakeCommand("make");
    compiler.numJobs = 2;
    WriteText(dir / "hello" / "src" / "greet.h", "const char* Greeting(void);\n");
    WriteText(dir / "hello" / "src" / "greet.c", "#include \"greet.h\"\nconst char* Greeting(void) { return \"hi\"; }\n");
    WriteText(dir / "hello" / "main.c",
              "#include <stdio.h>\n#include \"src/greet.h\"\nint main(void)\n{\n   puts(Greeting());\n   return 0;\n}\n");
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("hello", R"({ "version": 0.2, "moduleName": "hello",
      "options": { "targetFileName": "hello", "warnings": "all", "console": true },
      "configurations": [ { "name": "Debug", "options": { "debug": true } } ],
      "files": [ "main.c", { "folder": "src", "files": [ "greet.c", "greet.h" ] } ] })"));
    Show(std::move(ps));
  }
  std::string ObjDir() {
    return PathCat(P(0).projectDir(), P(0).GetObjDirExpression(host.compilerList[0].get(), P(0).config(), 0)->dir());
  }
  std::string Target() {
    return PathCat(PathCat(P(0).projectDir(),
                           P(0).GetTargetDirExpression(host.compilerList[0].get(), P(0).config(), 0)->dir()),
                   "hello");
  }
};

TEST_F(RealBuild, BuildFailNavigateCompileAndClean) {
  // A first build writes the configuration files and the makefile, then builds.
  view->ProjectBuild(std::nullopt);
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("hello-Debug.Makefile - Makefile doesn't exist. Generating makefile for Debug config...\n")) << log;
  EXPECT_NE(std::string::npos, log.find("hello (Debug) - no error, no warning")) << log;
  EXPECT_TRUE(fs::exists(Target())) << log;
  EXPECT_TRUE(fs::exists(fs::path(ObjDir()) / "greet.o")) << log;
  EXPECT_FALSE(P(0).config()->makefileModified);

  // A broken source: the error line of the log leads to it.
  WriteText(dir / "hello" / "src" / "greet.c",
            "#include \"greet.h\"\nconst char* Greeting(void)\n{\n   return missing;\n}\n");
  view->ProjectBuild(std::nullopt);
  log = Log();
  EXPECT_NE(std::string::npos, log.find("1 error")) << log;
  std::string errorLine;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l.find("error:") != std::string::npos && l.find("greet.c") != std::string::npos) errorLine = l;
  ASSERT_FALSE(errorLine.empty()) << log;
  view->GoToError(errorLine, false);
  ASSERT_EQ(1u, host.editors.size()) << errorLine;
  EXPECT_EQ((dir / "hello" / "src" / "greet.c").string(), host.editors[0]->path);
  ASSERT_EQ(1u, host.editors[0]->positions.size());
  EXPECT_EQ(3, host.editors[0]->positions[0].first);
  EXPECT_EQ(10, host.editors[0]->positions[0].second);

  // Fixed, and compiled alone.
  WriteText(dir / "hello" / "src" / "greet.c", "#include \"greet.h\"\nconst char* Greeting(void) { return \"ho\"; }\n");
  ProjectNode* greet = P(0).topNode().FindByFileName("greet.c", false);
  ASSERT_NE(nullptr, greet);
  fs::remove(fs::path(ObjDir()) / "greet.o");
  EXPECT_TRUE(view->CompileFiles(P(0), {greet}, BuildOutputMode::normal, SingleFileCompileMode::normal)) << Log();
  EXPECT_TRUE(fs::exists(fs::path(ObjDir()) / "greet.o")) << Log();

  // Cleaning the one file removes its object only.
  EXPECT_TRUE(view->CleanFiles(P(0), {greet}));
  EXPECT_FALSE(fs::exists(fs::path(ObjDir()) / "greet.o"));
  EXPECT_TRUE(fs::exists(fs::path(ObjDir()) / "main.o"));
  EXPECT_TRUE(fs::exists(dir / "hello" / "src" / "greet.c"));

  // Clean: objects and target go, the sources stay.
  view->ProjectClean(std::nullopt);
  EXPECT_FALSE(fs::exists(fs::path(ObjDir()) / "main.o")) << Log();
  EXPECT_FALSE(fs::exists(Target())) << Log();
  EXPECT_TRUE(fs::exists(dir / "hello" / "main.c"));
}

TEST_F(RealBuild, StopEndsMakeAndItsCompilers) {
  // The compiler hangs; the Build command given meanwhile stops the build.
  host.compilerList[0]->setCcCommand(kFixtures + "/projectview/slowcc");
  const std::string mark = (dir / "slowcc.pids").string();
  ::setenv("SLOWCC_MARK", mark.c_str(), 1);
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (fs::exists(mark) && !ReadText(mark).empty()) {
      poll.stop();
      view->ProjectBuild(std::nullopt);
    }
  });
  poll.start();
  QElapsedTimer clock;
  clock.start();
  view->ProjectBuild(std::nullopt);
  ::unsetenv("SLOWCC_MARK");
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_NE(std::string::npos, Log().find("Build cancelled by user.")) << Log();
  EXPECT_EQ(BuildState::none, view->buildInProgress());
  EXPECT_FALSE(fs::exists(Target()));
  // The hanging compilers were ended with make.
  std::istringstream pids(ReadText(mark));
  // (An ended process that nobody reaped yet counts as gone.)
  auto running = [](int pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  };
  for (int pid; pids >> pid;) {
    for (int i = 0; i < 100 && running(pid); ++i) ::usleep(20000);
    EXPECT_FALSE(running(pid)) << "compiler " << pid << " still runs: " << ReadText("/proc/" + std::to_string(pid) + "/stat");
  }
}

}  // namespace
}  // namespace vide::testing
