// The debug commands: the checks before a start, building first, and
// forwarding to the debugger.
#include <QTimer>

#include "buildsystem/driver/projectbuild.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

class DebugTest : public ViewTest {
 protected:
  void Open(const std::string& options) {
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("app", R"({ "version": 0.2, "moduleName": "app",
      "options": { "targetFileName": "app" )" + options + R"( },
      "configurations": [ { "name": "Debug", "options": { "debug": true } }, { "name": "Release" } ],
      "files": [ "main.c" ] })",
                             {"main.c"}));
    Show(std::move(ps));
    GenerateMakefiles(P(0));
    host.dbg = &dbg;
    // The fake make builds nothing: the programs are there as a build leaves them.
    for (auto& c : P(0).configurations) WriteTarget(c.get());
  }
  std::string TargetOf(const ProjectConfig* config) {
    return ProjectTargetPath(P(0), *view->CurrentCompiler(), config, 0, nullptr);
  }
  void WriteTarget(const ProjectConfig* config) {
    fs::create_directories(fs::path(TargetOf(config)).parent_path());
    std::ofstream(TargetOf(config)) << "program\n";
  }
  FakeDebugger dbg;
};

TEST_F(DebugTest, StaticLibraryIsRefusedWithoutBuilding) {
  Open(R"(, "targetType": "staticLibrary")");
  EXPECT_FALSE(view->DebugStart());
  ASSERT_EQ(1u, host.questions.asked.size());
  EXPECT_EQ("Run|Shared and static libraries cannot be run like executables.", host.questions.asked[0]);
  EXPECT_TRUE(MakeRuns().empty());
  EXPECT_TRUE(dbg.calls.empty());
}

TEST_F(DebugTest, CompressedTargetsAreRefused) {
  Open(R"(, "compress": true)");
  EXPECT_FALSE(view->DebugStart());
  EXPECT_EQ("Starting Debug|Debugging compressed applications is not supported\n", host.questions.asked.at(0));
  EXPECT_TRUE(MakeRuns().empty());
}

TEST_F(DebugTest, ANonDebugConfigurationAsksAndCancelBuildsNothing) {
  Open("");
  P(0).setConfig(P(0).FindConfig("Release"));
  host.questions.answers = {PromptAnswer::no};
  EXPECT_FALSE(view->DebugStart());
  EXPECT_EQ("Starting Debug|Attempting to debug non-debug configuration\nProceed anyways?", host.questions.asked.at(0));
  EXPECT_TRUE(MakeRuns().empty());
  host.questions.answers = {PromptAnswer::yes};
  EXPECT_TRUE(view->DebugStart());
  EXPECT_EQ(std::vector<std::string>{"Start"}, dbg.calls);
}

TEST_F(DebugTest, StartBuildsThenStartsWithTheWorkspacesValgrindChoice) {
  Open("");
  view->workspace()->useValgrind = true;
  EXPECT_TRUE(view->DebugStart());
  EXPECT_NE(std::string::npos, Log().find("Building project app using the Debug configuration...\n"));
  EXPECT_EQ(std::vector<std::string>{"Start valgrind"}, dbg.calls);
  EXPECT_EQ(P(0).config(), dbg.heldConfig);

  // A failed build leaves the debugger alone.
  dbg.calls.clear();
  Scenario("exit 2\n");
  EXPECT_FALSE(view->DebugStart());
  EXPECT_FALSE(view->DebugRestart());
  EXPECT_TRUE(dbg.calls.empty());
}

// A build that leaves no program (or a program that went) starts no
// debugger: the log says the program is not there.
TEST_F(DebugTest, AMissingProgramIsSaidAndNotDebugged) {
  Open("");
  fs::remove(TargetOf(P(0).config()));
  EXPECT_FALSE(view->DebugStart());
  view->DebugStepInto();
  EXPECT_TRUE(dbg.calls.empty());
  EXPECT_NE(Log().find("Cannot debug the program: " + TargetOf(P(0).config()) + " does not exist.\n"),
            std::string::npos)
      << Log();
  WriteTarget(P(0).config());
  EXPECT_TRUE(view->DebugStart());
  EXPECT_EQ(std::vector<std::string>{"Start"}, dbg.calls);
}

TEST_F(DebugTest, StepsBuildOnlyWithoutASession) {
  Open("");
  dbg.active = true;
  view->DebugStepInto();
  EXPECT_TRUE(MakeRuns().empty());
  EXPECT_EQ(std::vector<std::string>{"StepInto"}, dbg.calls);

  dbg.active = false;
  dbg.calls.clear();
  view->DebugStepOver(true);
  EXPECT_EQ(1, Count(MakeRuns(), "\n"));
  EXPECT_EQ(std::vector<std::string>{"StepOver skip"}, dbg.calls);

  // While a build runs and no session is active, a step does nothing.
  dbg.calls.clear();
  fs::remove(recordFile);
  view->buildInProgress_ = BuildState::buildingMainProject;
  view->DebugStepOver(false);
  view->DebugStepInto();
  view->buildInProgress_ = BuildState::none;
  EXPECT_TRUE(MakeRuns().empty());
  EXPECT_TRUE(dbg.calls.empty());
}

TEST_F(DebugTest, SimpleCommandsForwardAndServiceCommandsMap) {
  Open("");
  view->Run(ProjectViewService::Command::debugResume, false);
  view->Run(ProjectViewService::Command::debugBreak, false);
  view->Run(ProjectViewService::Command::debugStepOutSkip, false);
  view->Run(ProjectViewService::Command::debugStop, false);
  EXPECT_EQ((std::vector<std::string>{"Resume", "Break", "StepOut skip", "Stop"}), dbg.calls);
}

TEST_F(DebugTest, ABuildStopsAPreparedSessionOfItsConfiguration) {
  Open("");
  dbg.prepared = true;
  dbg.heldConfig = P(0).config();
  // The user keeps the session: nothing is built.
  host.dontTerminate = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_EQ(std::vector<std::string>{"Project Build"}, host.debugTitles);
  EXPECT_TRUE(MakeRuns().empty());
  // The user ends it: the debugger stops before the build.
  host.dontTerminate = false;
  view->ProjectBuild(std::nullopt);
  EXPECT_EQ(std::vector<std::string>{"Stop"}, dbg.calls);
  EXPECT_FALSE(MakeRuns().empty());
  // A session of another configuration is left alone by a build.
  dbg.calls.clear();
  dbg.prepared = true;
  dbg.heldConfig = P(0).FindConfig("Release");
  view->ProjectBuild(std::nullopt);
  EXPECT_TRUE(dbg.calls.empty());
}

}  // namespace
}  // namespace vide::testing
