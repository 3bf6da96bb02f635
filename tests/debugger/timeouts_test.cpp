// Every wait of the debugger ends: a GDB that never answers, one that
// answers only its first prompt, one that is slow to start, and a program
// that cannot be interrupted. The start runs on records and timers, so
// the GUI goes on while GDB gets ready.
#include <gtest/gtest.h>

#include "debugger/engine/debugger.h"
#include "runtime/sys/environment.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::EventLoopHost;
using test::TestHost;

TEST(DebuggerTimeouts, GdbThatNeverAnswersEndsTheStart) {
  test::EnsureApp();
  for (const char* mode : {"silent", "mute"}) {
    SCOPED_TRACE(mode);
    setenv("FAKE_GDB_MODE", mode, 1);
    EventLoopHost host;
    Debugger d(&host);
    host.Attach(d);
    d.gdbProgram = test::FixturePath("fakegdb.sh");
    d.timeouts.gdbStart = 1;
    d.Start(nullptr, nullptr, 0, false);
    // Start came back while GDB gets ready.
    EXPECT_EQ(d.state, DebuggerState::prompt);
    EXPECT_TRUE(d.starting());
    test::TurnCounter turns([&] { return d.state != DebuggerState::none; });
    ASSERT_TRUE(EventLoopHost::Pump([&] { return d.state == DebuggerState::none; })) << host.log;
    EXPECT_GT(turns.turns, 0);
    EXPECT_NE(host.log.find("Debugger Fatal Error: GDB did not answer\nDebugging stopped\n"), std::string::npos)
        << host.log;
    EXPECT_FALSE(d.gdb().HasProcess());
    EXPECT_FALSE(d.starting());
  }
  unsetenv("FAKE_GDB_MODE");
}

// A first prompt that takes longer than a query may take is waited for:
// the start has its own, longer limit.
TEST(DebuggerTimeouts, ASlowStartIsWaitedForWhileTheGuiGoesOn) {
  test::TempDir dir;
  test::TestWorkspace ws(dir.path(), "slow");
  setenv("FAKE_GDB_MODE", "program", 1);
  setenv("FAKE_GDB_START_DELAY", "1.5", 1);
  EventLoopHost host;
  {
    Debugger d(&host);
    host.Attach(d);
    d.SetWorkspace(&ws.workspace);
    d.gdbProgram = test::FixturePath("fakegdb.sh");
    d.timeouts.reply = 0.5;
    d.Start(ws.compiler.get(), nullptr, 0, false);
    EXPECT_EQ(d.state, DebuggerState::prompt);
    test::TurnCounter turns([&] { return d.state == DebuggerState::prompt; });
    ASSERT_TRUE(EventLoopHost::Pump([&] { return d.state == DebuggerState::running; })) << host.log;
    EXPECT_GT(turns.turns, 0);
    EXPECT_EQ(host.log.find("Fatal"), std::string::npos) << host.log;
    d.EndSession();
    EXPECT_EQ(d.state, DebuggerState::none);
  }
  unsetenv("FAKE_GDB_MODE");
  unsetenv("FAKE_GDB_START_DELAY");
}

TEST(DebuggerTimeouts, MissingGdbIsReported) {
  TestHost host;
  Debugger d(&host);
  d.gdbProgram = "vardo-no-such-gdb";
  d.StepInto(nullptr, nullptr, 0, false);
  EXPECT_EQ(d.state, DebuggerState::none);
  EXPECT_NE(host.log.find("Debugger Fatal Error: Command vardo-no-such-gdb for GDB is not available.\n"),
            std::string::npos)
      << host.log;
}

TEST(DebuggerTimeouts, BreakWithoutAProcessSaysSoAndWaitsForNothing) {
  TestHost host;
  Debugger d(&host);
  EXPECT_FALSE(d.GdbDebugBreak(true));
  EXPECT_EQ(host.log, "Debugger Error: GdbDebugBreak with not target id should never happen\n");
  // Nothing runs: the owner loop's wait ends on its time-out.
  EXPECT_FALSE(d.WaitFor([] { return false; }, 0.2));
  // Evaluations without GDB give nothing and say so.
  host.log.clear();
  EXPECT_FALSE(d.GdbEvaluateExpression("x"));
  EXPECT_EQ(host.log, "Debugger Error: GdbEvaluateExpression\n");
}

}  // namespace
}  // namespace vide
