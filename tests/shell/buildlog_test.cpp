// The build driver writes into the output panel's build log while the
// event loop keeps running.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/driver.h"
#include "settings/compilerconfig.h"
#include "shell/buildpump.h"
#include "shell/logbox.h"

namespace vide {
namespace {

// Hands the driver both of its interfaces: logged text lands in box and the pump is shellPump, so
// a test can read the text and the turn count after Build returns.
struct PanelContext : BuildContext {
  LogBox box;
  bool stop = false;
  // The lambda reads stop through this at each call, so setting ctx.stop during a build is seen by
  // that same build.
  ShellBuildPump shellPump{[this] { return stop; }};
  LogSink& log() override { return box; }
  BuildPump& pump() override { return shellPump; }
};

struct BuildLogTest : ::testing::Test {
  QTemporaryDir dir;
  CompilerConfig compiler;
  BuildSubject subject;
  PanelContext ctx;

  void SetUp() override {
    compiler.setName("Default");
    compiler.setMakeCommand(VARDO_TEST_FIXTURES "/fakemake/fakemake");
    subject.projectName = "demo";
    subject.projectDir = dir.path().toStdString();
    subject.configName = "Debug";
    subject.makefileName = "demo-debug.Makefile";
    subject.cfDirMakeForm = "cf/";
    subject.objDir = "obj";
    subject.targetFileName = "demo";
    // The environment belongs to the process, so TearDown removes the variable again or it would
    // leak into the next test.
    setenv("FAKEMAKE_RECORD", (subject.projectDir + "/record").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAKEMAKE_RECORD");
    unsetenv("FAKEMAKE_SCENARIO");
  }
  // Call this before Build. The temporary stream closes at the end of its statement, so the file
  // is complete before the variable names it.
  void Scenario(const std::string& text) {
    const std::string path = subject.projectDir + "/scenario";
    std::ofstream(path) << text;
    setenv("FAKEMAKE_SCENARIO", path.c_str(), 1);
  }
  bool Build(BuildOutputMode mode) {
    BuildDriver driver(ctx);
    return driver.Build(BuildType::build, nullptr, compiler, subject, 0, mode, SingleFileCompileMode::normal);
  }
};

TEST_F(BuildLogTest, MakesOutputReachesTheBuildLog) {
  Scenario("out one\nsleep 0.2\nout two\n");
  EXPECT_TRUE(Build(BuildOutputMode::raw));
  const std::string text = ctx.box.toPlainText().toStdString();
  EXPECT_NE(text.find("one\ntwo\n"), std::string::npos) << text;
  EXPECT_GE(ctx.shellPump.turns(), 1);
}

TEST_F(BuildLogTest, TheUserCanStopABuildFromTheEventLoop) {
  Scenario("out started\nsleep 30\nout never\n");
  // The stop comes from a GUI event while the build runs.
  QTimer::singleShot(300, [this] { ctx.stop = true; });
  // Build blocks this test, so the 300 ms timer can only fire if events are processed inside the
  // call.
  EXPECT_FALSE(Build(BuildOutputMode::normal));
  const std::string text = ctx.box.toPlainText().toStdString();
  EXPECT_NE(text.find("Build cancelled by user."), std::string::npos) << text;
  EXPECT_EQ(text.find("never"), std::string::npos);
}

// Appends rather than assigns, so a message delivered in several pieces still compares as one
// text.
struct StringSink : LogSink {
  std::string text;
  void Log(std::string_view t) override { text.append(t); }
};

TEST(Logf, LongWritesReachTheLogWhole) {
  // A compiler line of a large project easily passes ten thousand characters.
  for (size_t length : {size_t{0}, size_t{10249}, size_t{10250}, size_t{200000}}) {
    StringSink sink;
    const std::string long_(length, 'x');
    Logf(sink, "[%s] %d\n", long_.c_str(), 7);
    // The fixed characters add five: length 0 gives "[] 7" and a newline, 10250 gives 10255
    // characters.
    EXPECT_EQ(sink.text, "[" + long_ + "] 7\n") << length;
  }
}

}  // namespace
}  // namespace vide
