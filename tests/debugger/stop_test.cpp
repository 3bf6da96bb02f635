// Stop always ends the session, on timers and without blocking its
// caller: with a GDB that stops the program, one whose program ignores the
// interruption, one that answers nothing at all once the program runs, and
// when the user asks twice. Breaks that never stop give up and say so.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "debugger/engine/debugger.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::FixturePath;
using test::TestHost;
using test::TestWorkspace;

constexpr double kWait = 60;  // only ends a stuck test

using test::Alive;
using test::Gone;

// Each test runs a real Debugger against the script fakegdb.sh in place of GDB, with the script's
// mode chosen per test. StartWith must come first in a test: it creates the workspace and the
// debugger and records the program's process id.
class FakeGdbStop : public ::testing::Test {
 protected:
  void StartWith(const char* mode) {
    // The environment is set before Start because a child process takes its copy when it is
    // launched; a later change would not reach it.
    setenv("FAKE_GDB_MODE", mode, 1);
    setenv("FAKE_GDB_LOG", (dir / "commands").c_str(), 1);
    ws = std::make_unique<TestWorkspace>(dir.path(), "fake");
    d = std::make_unique<Debugger>(&host);
    d->gdbProgram = FixturePath("fakegdb.sh");
    d->SetWorkspace(&ws->workspace);
    d->Start(ws->compiler.get(), nullptr, 0, false);
    ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait)) << host.log;
    program = d->targetProcessId;
    ASSERT_GT(program, 0);
    ASSERT_TRUE(Alive(program));
  }
  void TearDown() override {
    // A test that never got as far as creating the debugger has nothing to end, hence the null
    // check. The debugger goes before the host and workspace whose addresses it was given.
    if (d) d->EndSession();
    d.reset();
    // The environment belongs to the whole test process, so what is left set here would carry over
    // into later tests.
    unsetenv("FAKE_GDB_MODE");
    unsetenv("FAKE_GDB_LOG");
  }
  // Both conditions are needed: after Stop the state can still be other than none while ending()
  // is true, and only the pair marks a finished session.
  bool WaitEnded() { return d->WaitFor([&] { return d->state == DebuggerState::none && !d->ending(); }, kWait); }
  // Reads the log as it stands at the call, one entry per line in file order; a file that cannot
  // be opened gives an empty list.
  std::vector<std::string> Commands() {
    std::ifstream in(dir / "commands");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test::TempDir dir;
  TestHost host;
  std::unique_ptr<TestWorkspace> ws;
  // Declared after host and ws, so it is also destroyed before them if TearDown has not already
  // reset it.
  std::unique_ptr<Debugger> d;
  int program = 0;
};

TEST_F(FakeGdbStop, AProgramThatIgnoresTheInterruptionEndsThroughGdbsExit) {
  StartWith("program");
  d->Stop();
  // Stop came back while the end goes on by timers.
  EXPECT_TRUE(d->ending());
  EXPECT_FALSE(host.wakes.empty());
  ASSERT_TRUE(WaitEnded()) << host.log;
  EXPECT_FALSE(d->gdb().HasProcess());
  EXPECT_TRUE(Gone(program));
  EXPECT_NE(host.log.find("Debugging stopped\n"), std::string::npos) << host.log;
  EXPECT_EQ(host.log.find("GDB lost"), std::string::npos) << host.log;
  // Read only after the session has ended, so the last entry is the final command of the session.
  std::vector<std::string> sent = Commands();
  EXPECT_EQ(sent.back(), "-gdb-exit");
}

TEST_F(FakeGdbStop, AGdbThatAnswersNothingIsKilledWithItsProgram) {
  StartWith("wedged");
  // The id is taken while GDB still runs, to check that very process after the session has ended.
  const int gdb = d->gdbProcessId;
  d->Stop();
  EXPECT_TRUE(d->ending());
  EXPECT_NE(d->state, DebuggerState::none);
  ASSERT_TRUE(WaitEnded()) << host.log;
  EXPECT_TRUE(Gone(gdb));
  EXPECT_TRUE(Gone(program));
  EXPECT_NE(host.log.find("Debugging stopped\n"), std::string::npos) << host.log;
  EXPECT_EQ(host.log.find("GDB lost"), std::string::npos) << host.log;
}

TEST_F(FakeGdbStop, ASecondStopEndsAtOnce) {
  StartWith("wedged");
  const int gdb = d->gdbProcessId;
  d->Stop();
  ASSERT_TRUE(d->ending());
  // No wait follows this call: the second Stop must finish the end before it returns, where the
  // first left ending() true.
  d->Stop();
  EXPECT_FALSE(d->ending());
  EXPECT_EQ(d->state, DebuggerState::none);
  EXPECT_TRUE(Gone(gdb));
  EXPECT_TRUE(Gone(program));
  // A third does nothing; a new session starts clean.
  d->Stop();
  EXPECT_EQ(d->state, DebuggerState::none);
  // The first and last match coincide, so the line does not appear twice.
  EXPECT_EQ(host.log.find("Debugging stopped\n"), host.log.rfind("Debugging stopped\n"));
}

TEST_F(FakeGdbStop, ABreakThatNeverStopsIsAskedOnceMoreAndGivenUp) {
  StartWith("program");
  // Set after StartWith, which creates the debugger, and before Break, so that giving up comes
  // quickly.
  d->timeouts.breakStop = 0.3;
  d->Break();
  EXPECT_EQ(d->state, DebuggerState::running);
  ASSERT_TRUE(d->WaitFor([&] { return host.log.find("The program did not stop") != std::string::npos; }, kWait))
      << host.log;
  // Giving up on the break leaves the session running, so the test still has to stop it.
  EXPECT_EQ(d->state, DebuggerState::running);
  EXPECT_EQ(d->interruptsSent, 0);
  d->Stop();
  ASSERT_TRUE(WaitEnded()) << host.log;
}

TEST_F(FakeGdbStop, OnLinuxOnlyMainIsTheEntryBreakpointAndItIsInsertedOnce) {
  StartWith("program");
  for (int i = 0; i < 3; ++i) d->Resume();
  std::vector<std::string> inserts;
  bool tty = false;
  for (const std::string& c : Commands()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (c.rfind("-break-insert", 0) == 0) inserts.push_back(c);
    if (c.rfind("-inferior-tty-set \"/dev/pts/", 0) == 0) tty = true;
  }
  // Comparing the whole list catches both a repeated insert of main and an insert of anything
  // else.
  EXPECT_EQ(inserts, std::vector<std::string>{"-break-insert \"main\""});
  EXPECT_TRUE(tty);
  EXPECT_FALSE(d->winMainBreakpoint->inserted);
}

// With a real GDB the end is made in a moment, before Stop returns.
TEST(RealGdbStop, StopWhileRunningEndsTheSession) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "obj");
  ASSERT_TRUE(test::Compile(FixturePath("spin.c"), dir / "obj/spin"));
  TestWorkspace ws(dir.path(), "spin");
  TestHost host;
  Debugger d(&host);
  d.SetWorkspace(&ws.workspace);
  d.Start(ws.compiler.get(), nullptr, 0, false);
  ASSERT_TRUE(d.WaitFor([&] { return d.state == DebuggerState::running; }, kWait)) << host.log;
  const int program = d.targetProcessId;
  d.Stop();
  ASSERT_TRUE(d.WaitFor([&] { return d.state == DebuggerState::none && !d.ending(); }, kWait)) << host.log;
  EXPECT_TRUE(Gone(program));
  EXPECT_EQ(host.log.find("did not stop"), std::string::npos) << host.log;
  // One search string spans both lines, so it also checks their order and that nothing is logged
  // between them.
  EXPECT_NE(host.log.find("has exited.\nDebugging stopped\n"), std::string::npos) << host.log;
}

}  // namespace
}  // namespace vide
