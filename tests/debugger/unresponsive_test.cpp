// A GDB that stops answering after a stop. Whatever the user does next (a
// step, continue, another frame) waits on it for one reply at most, the GUI
// goes on, the session ends saying so, and neither GDB nor the program is
// left. An evaluation is waited for without a limit.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "debugger/engine/debugger.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::EventLoopHost;
using test::FixturePath;

using test::Alive;
using test::Gone;

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

class UnresponsiveGdb : public ::testing::Test {
 protected:
  void SetUp() override {
    source = dir / "p.c";
    std::ofstream(source) << "int main(void) {\n  int a = 1;\n  a++;\n  a++;\n  return a;\n}\n";
    setenv("FAKE_GDB_MODE", "stops", 1);
    setenv("FAKE_GDB_SOURCE", source.c_str(), 1);
    setenv("FAKE_GDB_WEDGE", (dir / "wedge").c_str(), 1);
    setenv("FAKE_GDB_LOG", (dir / "commands").c_str(), 1);
  }
  void TearDown() override {
    if (d) d->EndSession();
    d.reset();
    for (const char* v : {"FAKE_GDB_MODE", "FAKE_GDB_SOURCE", "FAKE_GDB_WEDGE", "FAKE_GDB_LOG"}) unsetenv(v);
  }
  bool Shown() const { return d->state == DebuggerState::stopped && !d->stopPending() && d->promptSeen; }
  bool Ended() const { return d->state == DebuggerState::none && !d->ending(); }
  // A session stopped at the breakpoint on line 3, then GDB wedged.
  void StartAndWedge() {
    ws = std::make_unique<test::TestWorkspace>(dir.path(), "fake");
    ws->AddBreakpoint(source, 3);
    host = std::make_unique<EventLoopHost>();
    d = std::make_unique<Debugger>(host.get());
    host->Attach(*d);
    d->gdbProgram = FixturePath("fakegdb.sh");
    d->timeouts.execution = 1;
    d->SetWorkspace(&ws->workspace);
    d->Start(ws->compiler.get(), nullptr, 0, false);
    ASSERT_TRUE(EventLoopHost::Pump([&] { return Shown(); })) << host->log;
    ASSERT_EQ(d->activeFramePtr() ? d->activeFramePtr()->line : 0, 3);
    gdb = d->gdbProcessId;
    program = d->targetProcessId;
    ASSERT_TRUE(Alive(gdb));
    ASSERT_TRUE(Alive(program));
    std::ofstream(dir / "wedge") << "";
    sentBefore = LineCount(dir / "commands");
  }

  test::TempDir dir;
  std::string source;
  std::unique_ptr<test::TestWorkspace> ws;
  std::unique_ptr<EventLoopHost> host;
  std::unique_ptr<Debugger> d;
  int gdb = 0, program = 0;
  std::size_t sentBefore = 0;
};

TEST_F(UnresponsiveGdb, WhateverTheUserDoesNextTheSessionEndsAndTheGuiGoesOn) {
  struct Case {
    const char* what;
    bool execution;  // sent without a wait; a query waits for one reply at most
    std::function<void(Debugger&, test::TestWorkspace&)> act;
  };
  const Case cases[] = {
      {"step over", true, [](Debugger& d, test::TestWorkspace& w) { d.StepOver(w.compiler.get(), nullptr, 0, false, false); }},
      {"continue", true, [](Debugger& d, test::TestWorkspace&) { d.Resume(); }},
      // Stepping out lifts the internal breakpoints first: that query is the one that waits.
      {"step out", false, [](Debugger& d, test::TestWorkspace&) { d.StepOut(false); }},
      {"the caller's frame", false,
       [](Debugger& d, test::TestWorkspace&) {
         d.ShowFrameSource(1, true, true);
         d.SelectFrame(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAndWedge();
    if (HasFatalFailure()) return;
    test::TurnCounter turns([&] { return !Ended(); });
    c.act(*d, *ws);
    // The end comes on a later turn of the event loop, never inside the command.
    EXPECT_FALSE(Ended());
    // Later commands fail at once: nothing more goes to the wedged GDB.
    EXPECT_FALSE(d->GdbEvaluateExpression("a"));
    ASSERT_TRUE(EventLoopHost::Pump([&] { return Ended(); })) << host->log;
    if (c.execution) {
      EXPECT_GT(turns.turns, 0);
    }
    EXPECT_EQ(LineCount(dir / "commands"), sentBefore + 1);
    EXPECT_NE(host->log.find("Debugger Fatal Error: GDB stopped answering\nDebugging stopped\n"), std::string::npos)
        << host->log;
    EXPECT_EQ(host->log.find("GdbEvaluateExpression"), std::string::npos) << host->log;
    EXPECT_FALSE(d->gdb().HasProcess());
    EXPECT_TRUE(Gone(gdb));
    EXPECT_TRUE(Gone(program));
    // A new session starts clean.
    std::remove((dir / "wedge").c_str());
    d->Start(ws->compiler.get(), nullptr, 0, false);
    ASSERT_TRUE(EventLoopHost::Pump([&] { return Shown(); })) << host->log;
    d->EndSession();
    d.reset();
  }
}

// An evaluation is GDB doing what the user asked: however long GDB takes
// over it, that is no sign of a GDB that hangs. The session goes on, the
// user's next command waits for the answer, and Stop still ends it all.
TEST_F(UnresponsiveGdb, AnEvaluationItNeverAnswersWaitsUntilTheUserStops) {
  StartAndWedge();
  if (HasFatalFailure()) return;
  Watch w("a");
  d->BeginResolution();
  EXPECT_FALSE(d->GdbResolveWatch(w));
  EXPECT_TRUE(d->resolutionWaits());
  EXPECT_TRUE(d->evaluating());
  QElapsedTimer waited;
  waited.start();
  test::TurnCounter turns([&] { return true; });
  EventLoopHost::Pump([&] { return waited.elapsed() > 3000 * d->timeouts.reply; });
  EXPECT_GT(turns.turns, 0);
  EXPECT_FALSE(d->gdbUnresponsive());
  EXPECT_EQ(host->log.find("stopped answering"), std::string::npos) << host->log;
  EXPECT_EQ(d->state, DebuggerState::stopped);
  d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
  EXPECT_EQ(LineCount(dir / "commands"), sentBefore + 1) << "only the evaluation went to GDB";
  d->Stop();
  ASSERT_TRUE(EventLoopHost::Pump([&] { return Ended(); })) << host->log;
  EXPECT_TRUE(Gone(gdb));
  EXPECT_TRUE(Gone(program));
}

}  // namespace
}  // namespace vide
