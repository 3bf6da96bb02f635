// Evaluations GDB takes long over (a watch or a condition calling a slow
// function of the program) on the real GDB: no verdict on GDB, the watch
// waits while the GUI goes on, the user's next command waits for the
// answer, Break abandons the call, Stop ends the session, and an answer
// that comes after what it was asked for has gone is dropped.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "debugger/engine/debugger.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::FixturePath;

class SlowEvaluation : public test::EventLoopGdbTest {
 protected:
  // Stopped at line 11 of slow.c; `conditions` go on its later lines.
  void StopAt(int line) {
    Build({"slow.c"});
    ws->AddBreakpoint(FixturePath("slow.c"), line);
    Start();
    ASSERT_TRUE(WaitShown()) << host.log;
    ASSERT_EQ(Line(), line);
  }
  bool Ended() { return d->state == DebuggerState::none && !d->ending(); }
  void ExpectGdbTrusted() {
    EXPECT_FALSE(d->gdbUnresponsive());
    EXPECT_EQ(host.log.find("stopped answering"), std::string::npos) << host.log;
  }
};

TEST_F(SlowEvaluation, AWatchOnASlowFunctionFillsWhenGdbAnswersAndAStepStillWorks) {
  StopAt(11);
  Watch watch("slow(3)");
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(Resolve(watch));
  EXPECT_TRUE(d->evaluating()) << "the resolution comes back while GDB works";
  test::TurnCounter turns([&] { return d->evaluating(); });
  // The user steps meanwhile: the step waits for GDB's answer, then goes.
  d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
  EXPECT_EQ(Line(), 11);
  ASSERT_TRUE(Pump([&] { return Shown() && Line() == 12; })) << host.log;
  EXPECT_GE(clock.elapsed(), 2900);
  EXPECT_GT(turns.turns, 10);
  ExpectGdbTrusted();
  // At the new stop the watch calls again; its value comes with the answer.
  std::string type;
  ASSERT_TRUE(ResolveWhenAnswered(watch, &type)) << host.log;
  EXPECT_EQ(watch.value.value_or(""), "7");
  EXPECT_EQ(type, "int");
  // Asked again at the same stop (the next parse): GDB's answer stands,
  // nothing is asked again.
  EXPECT_TRUE(Resolve(watch, &type));
  EXPECT_EQ(watch.value.value_or(""), "7");
  EXPECT_FALSE(d->evaluating());
  d->Resume();
  ASSERT_TRUE(Pump([&] { return d->state == DebuggerState::loaded; })) << host.log;
  ExpectGdbTrusted();
}

TEST_F(SlowEvaluation, BreakAbandonsTheCallAndTheProgramStaysWhereItStopped) {
  StopAt(11);
  Watch watch("slow(60)");
  EXPECT_FALSE(Resolve(watch));
  ASSERT_TRUE(d->evaluating());
  d->Break();
  ASSERT_TRUE(ResolveWhenAnswered(watch)) << host.log;
  EXPECT_NE(watch.value.value_or("").find("signaled while in a function called from GDB"), std::string::npos)
      << watch.value.value_or("");
  // GDB unwound the call: nothing new to show, the program is where it was.
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Line(), 11);
  EXPECT_EQ(d->interruptsSent + d->stopsSent, 0);
  EXPECT_EQ(host.log.find("Signal received"), std::string::npos) << host.log;
  d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
  ASSERT_TRUE(Pump([&] { return Shown() && Line() == 12; })) << host.log;
  ExpectGdbTrusted();
}

TEST_F(SlowEvaluation, StopEndsTheSessionWhileGdbEvaluates) {
  StopAt(11);
  Watch watch("slow(60)");
  EXPECT_FALSE(Resolve(watch));
  const int program = d->targetProcessId;
  const int gdb = d->gdbProcessId;
  d->Stop();
  ASSERT_TRUE(Pump([&] { return Ended(); })) << host.log;
  EXPECT_TRUE(test::Gone(program));
  EXPECT_TRUE(test::Gone(gdb));
  EXPECT_NE(host.log.find("Debugging stopped\n"), std::string::npos) << host.log;
}

TEST_F(SlowEvaluation, AnAnswerToAQuestionThatNoLongerHoldsIsDropped) {
  StopAt(11);
  Watch watch("slow(1)");
  EXPECT_FALSE(Resolve(watch));
  // The user has GDB do something else meanwhile (the GDB window).
  d->ForgetAnswers();
  const int answered = host.evaluationsAnswered;
  ASSERT_TRUE(Pump([&] { return host.evaluationsAnswered > answered; })) << host.log;
  // The late answer was not kept: the watch asks anew and gets its own.
  EXPECT_FALSE(Resolve(watch));
  ASSERT_TRUE(ResolveWhenAnswered(watch)) << host.log;
  EXPECT_EQ(watch.value.value_or(""), "7");
}

TEST_F(SlowEvaluation, ASlowConditionIsDecidedWhenGdbAnswers) {
  Build({"slow.c"});
  Breakpoint& met = ws->AddBreakpoint(FixturePath("slow.c"), 12);
  met.condition = std::make_unique<Watch>("slow(2) == 7");
  Breakpoint& unmet = ws->AddBreakpoint(FixturePath("slow.c"), 13);
  unmet.condition = std::make_unique<Watch>("slow(2) == 0");
  Start();
  test::TurnCounter turns([&] { return d->evaluating(); });
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 12);
  EXPECT_GT(turns.turns, 10);
  EXPECT_EQ(met.hits, 1);
  EXPECT_EQ(met.breaks, 1);
  d->Resume();
  ASSERT_TRUE(Pump([&] { return d->state == DebuggerState::loaded && !d->stopPending(); })) << host.log;
  EXPECT_EQ(unmet.hits, 1);
  EXPECT_EQ(unmet.breaks, 0);
  ExpectGdbTrusted();
}

}  // namespace
}  // namespace vide
