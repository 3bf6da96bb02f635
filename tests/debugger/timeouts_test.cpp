// Every wait of the debugger ends: a GDB that never answers, one that
// answers only its first prompt, and a program that cannot be interrupted.
#include <gtest/gtest.h>

#include <chrono>

#include "debugger/engine/debugger.h"
#include "runtime/sys/environment.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::TestHost;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST(DebuggerTimeouts, GdbThatNeverAnswersEndsTheStart) {
  for (const char* mode : {"silent", "mute"}) {
    setenv("FAKE_GDB_MODE", mode, 1);
    TestHost host;
    Debugger d(&host);
    d.gdbProgram = test::FixturePath("fakegdb.sh");
    d.timeouts.gdbStart = 1;
    auto start = std::chrono::steady_clock::now();
    d.Start(nullptr, nullptr, 0, false);
    EXPECT_LT(Seconds(start), 30) << mode;
    EXPECT_EQ(d.state, DebuggerState::none) << mode;
    EXPECT_NE(host.log.find("Debugger Fatal Error: GDB did not answer\n"), std::string::npos) << mode << host.log;
    EXPECT_FALSE(d.gdb().HasProcess()) << mode;
  }
  unsetenv("FAKE_GDB_MODE");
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
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(d.WaitFor([] { return false; }, 0.2));
  EXPECT_LT(Seconds(start), 10);
  // Evaluations without GDB give nothing and say so.
  host.log.clear();
  EXPECT_FALSE(d.GdbEvaluateExpression("x"));
  EXPECT_EQ(host.log, "Debugger Error: GdbEvaluateExpression\n");
}

}  // namespace
}  // namespace vide
