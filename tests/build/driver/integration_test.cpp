// The driver with the real make, gcc and ld on a small C project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build/driver/buildlog.h"
#include "build/driver/driver.h"
#include "runtime/sys/file.h"
#include "settings/compilerconfig.h"

namespace vide {
namespace {

namespace fs = std::filesystem;
namespace sys = vardo::sys;

// A file that cannot be opened gives an empty string, so a missing record shows up as a mismatch
// in the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers no whenever asked, so this test never cancels a build.
struct Pump : BuildPump {
  bool StopRequested() const override { return false; }
};

struct Context : BuildContext {
  CollectingLogSink sink;
  Pump guiPump;
  std::string debug;
  LogSink& log() override { return sink; }
  BuildPump& pump() override { return guiPump; }
  std::string debugDir() const override { return debug; }
  // A process that could not be opened leaves p empty and counts as a failure, just like a nonzero
  // exit code.
  bool Execute(const std::vector<std::string>& argv, const sys::DualPipeOptions& options) override {
    auto p = sys::DualPipeOpen(sys::pipeReadOutput, argv, options);
    return p && p->GetExitCode() == 0;
  }
};

class RealMake : public ::testing::Test {
 protected:
  // Works on a copy of the fixture project, because the test builds in the folder and adds broken
  // sources to it. The target settings must name bin/hello and objDir the folder of main.o, since
  // the test looks for both files there.
  void SetUp() override {
    auto tmp = MakeTemporaryFolder("driver-cproject");
    ASSERT_TRUE(tmp);
    dir = *tmp;
    fs::copy(std::string(VARDO_TEST_FIXTURES) + "/buildoutput/cproject", dir, fs::copy_options::recursive);
    compiler = *MakeDefaultCompiler("Default", false);
    compiler.setMakeCommand("make");
    compiler.setCcCommand("gcc");
    compiler.setCxxCommand("g++");
    compiler.numJobs = 2;
    subject.projectName = "hello";
    subject.projectDir = dir;
    subject.configName = "Debug";
    subject.makefileName = "hello-debug.Makefile";
    subject.cfDirMakeForm = "cf/";
    subject.objDir = "obj/default/debug";
    subject.targetDir = "bin";
    subject.targetFileName = "hello";
  }
  void TearDown() override { DestroyDir(dir); }

  std::string dir;
  CompilerConfig compiler;
  BuildSubject subject;
  Context ctx;
};

// The steps share one project folder and depend on their order: the run build needs the finished
// first build, Run needs its program and Clean its files. The sink collects across calls, so it is
// cleared before each step whose log is checked.
TEST_F(RealMake, BuildsFailsCleansAndRuns) {
  BuildDriver driver(ctx);
  // A clean build.
  ASSERT_TRUE(driver.Build(BuildType::build, nullptr, compiler, subject, 0, BuildOutputMode::normal,
                           SingleFileCompileMode::normal))
      << ctx.sink.Joined();
  EXPECT_EQ("Compiling...\ngreet.c\nmain.c\nLinking...\n\nhello (Debug) - no error, no warning\n", ctx.sink.Joined());
  EXPECT_NE(std::string::npos, driver.lastCommand().text.find("GCC_CC_FLAGS=-fno-diagnostics-show-caret"));
  EXPECT_TRUE(sys::FileExists(dir + "/bin/hello") & sys::isFile);

  // Nothing to do for a run build: no summary, success.
  ctx.sink.lines.clear();
  EXPECT_TRUE(driver.Build(BuildType::run, nullptr, compiler, subject, 0, BuildOutputMode::normal,
                           SingleFileCompileMode::normal));
  EXPECT_EQ("", ctx.sink.Joined());

  // Run with arguments that a shell would have changed.
  fs::create_directory(dir + "/work");
  ctx.debug = "work";
  std::string record = dir + "/run.txt";
  ::setenv("RUN_RECORD", record.c_str(), 1);
  // The program is expected to record hello and then each argument on a line of its own. A shell
  // would, for example, split the first argument into two lines and strip the quotes around q.
  std::vector<std::string> args = {"with space", "$HOME", "a;b", "`x`", "\"q\"", "*.c"};
  EXPECT_TRUE(driver.Run(args, compiler, subject, 0, false));
  ::unsetenv("RUN_RECORD");
  std::string expected = "hello\n";
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(expected, ReadFile(record));

  // A broken source: the build fails with the right counts.
  std::ofstream(dir + "/src/broken.c") << "int f(void)\n{\n   int unused;\n   return g();\n}\nint h(void) { return x; }\n";
  ctx.sink.lines.clear();
  EXPECT_FALSE(driver.Build(BuildType::build, nullptr, compiler, subject, 0, BuildOutputMode::normal,
                            SingleFileCompileMode::normal));
  std::string log = ctx.sink.Joined();
  EXPECT_NE(std::string::npos, log.find("   src/broken.c:6:22: error: ")) << log;
  EXPECT_NE(std::string::npos, log.find("hello (Debug) - 1 error, 3 warnings\n")) << log;
  // Has to go before the next step: while this source fails to compile, make does not reach the
  // link.
  fs::remove(dir + "/src/broken.c");

  // An undefined reference at link time: one error.
  std::ofstream(dir + "/src/undef.c") << "int missing(void);\nint use(void) { return missing(); }\n";
  ctx.sink.lines.clear();
  EXPECT_FALSE(driver.Build(BuildType::build, nullptr, compiler, subject, 0, BuildOutputMode::normal,
                            SingleFileCompileMode::normal));
  log = ctx.sink.Joined();
  // The offset after 0x depends on the generated code, so this search stops before it and the next
  // resumes behind it.
  EXPECT_NE(std::string::npos, log.find("   undef.c:(.text+0x")) << log;
  EXPECT_NE(std::string::npos, log.find("): error: undefined reference to `missing'")) << log;
  // The undefined reference must be the only error counted, whatever else the linker and make
  // print about the failed link. The source itself compiles without a warning because missing is
  // declared.
  EXPECT_NE(std::string::npos, log.find("hello (Debug) - 1 error, no warning\n")) << log;
  fs::remove(dir + "/src/undef.c");

  // Clean: objects and target go; the filter shows nothing of rm or make.
  ctx.sink.lines.clear();
  EXPECT_TRUE(driver.Clean(compiler, subject, 0, CleanType::clean, BuildOutputMode::normal));
  EXPECT_EQ("Target and object files deleted\n", ctx.sink.lines.back());
  // FileExists gives 0 for a path that is gone; for the built program the first step tested its
  // isFile bit.
  EXPECT_EQ(0u, sys::FileExists(dir + "/bin/hello"));
  EXPECT_EQ(0u, sys::FileExists(dir + "/obj/default/debug/main.o"));

  // Raw output of a failed make is a failure too.
  ctx.sink.lines.clear();
  // Comes last because the subject keeps this name for the calls that follow, so no working build
  // is possible afterwards.
  subject.makefileName = "missing.Makefile";
  EXPECT_FALSE(driver.Build(BuildType::build, nullptr, compiler, subject, 0, BuildOutputMode::raw,
                            SingleFileCompileMode::normal));
  EXPECT_FALSE(driver.Clean(compiler, subject, 0, CleanType::realClean, BuildOutputMode::normal));
}

}  // namespace
}  // namespace vide
