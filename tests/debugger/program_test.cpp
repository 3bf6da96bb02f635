// The debugged program as the user meets it: on a terminal of its own that
// the user types to, its own signals, watches evaluated by GDB in C frames,
// the frames of other files, GDB's refusals of execution commands, and
// programs that make it hard: one that blocks SIGINT, one that gives up its
// terminal, one that forks, steps into the C library.
#include <gtest/gtest.h>

#include <cstdio>

#include <signal.h>

#include "debugger/engine/debugger.h"
#include "debugger/engine/mi/process.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::FixturePath;
using test::TestHost;
using test::TestWorkspace;

class ProgramTest : public test::RealGdbTest {
 protected:
  bool WaitOutput(std::string_view part) {
    return d->WaitFor([&] { return host.programOutput.find(part) != std::string::npos; }, kWait);
  }
};

TEST_F(ProgramTest, APromptWithoutANewlineShowsAndTheTypedNumberReachesTheProgram) {
  Build({"prompt.c"});
  Breakpoint& after = ws->AddBreakpoint(FixturePath("prompt.c"), 9);
  Start();
  EXPECT_TRUE(d->hasProgramTerminal());
  // The prompt shows although no line ends it, and the session runs on.
  ASSERT_TRUE(WaitOutput("Enter a number: ")) << host.programOutput << host.log;
  EXPECT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait));
  EXPECT_EQ(d->WriteProgramInput("21\n"), 3u);
  ASSERT_TRUE(WaitShown()) << host.log << host.programOutput;
  EXPECT_EQ(Line(), 9);
  EXPECT_EQ(after.breaks, 1);
  EXPECT_EQ(d->GdbEvaluateExpression("n").value_or(""), "21");
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
  // The terminal echoes the typed line; the answer comes before the exit line.
  EXPECT_EQ(host.programOutput, "Enter a number: 21\nTwice 21 is 42\n");
  EXPECT_NE(host.log.find("has exited normally.\n"), std::string::npos) << host.log;
  EXPECT_EQ(host.log.find("Twice"), std::string::npos) << "program output in GDB's stream: " << host.log;
}

TEST_F(ProgramTest, AFloodOfOutputComesInPiecesAndAllBeforeTheExitLine) {
  Build({"flood.c"});
  Start();
  ASSERT_TRUE(WaitExit()) << host.log;
  std::string expected;
  char line[128];
  for (int i = 0; i < 5000; ++i) {
    std::snprintf(line, sizeof line, "%05d the quick brown fox jumps over the lazy dog, twice %d\n", i, 2 * i);
    expected += line;
  }
  EXPECT_EQ(host.programOutput.size(), expected.size());
  EXPECT_TRUE(host.programOutput == expected);
  EXPECT_EQ(host.outputAtExitLine, expected.size());
  EXPECT_GT(host.outputPieces, 1u);
}

TEST_F(ProgramTest, ACharacterCutShortByTheProgramsEndShowsBeforeTheExitLine) {
  Build({"cuttail.c"});
  Start();
  ASSERT_TRUE(WaitExit()) << host.log;
  EXPECT_EQ(host.programOutput, "last words \xEF\xBF\xBD");
  EXPECT_EQ(host.outputAtExitLine, host.programOutput.size());
}

TEST_F(ProgramTest, OutputThatLooksLikeGdbRecordsIsTheProgramsOnly) {
  Build({"milines.c"});
  Breakpoint& bp = ws->AddBreakpoint(FixturePath("milines.c"), 11);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log << host.programOutput;
  EXPECT_EQ(Line(), 11);
  EXPECT_TRUE(bp.inserted);
  EXPECT_EQ(bp.breaks, 1);
  EXPECT_TRUE(d->symbols);
  EXPECT_EQ(host.log.find("has exited"), std::string::npos) << host.log;
  EXPECT_EQ(host.log.find("debug information"), std::string::npos) << host.log;
  ASSERT_TRUE(WaitOutput("(gdb) \n"));
  EXPECT_EQ(host.programOutput,
            "~\"No debugging symbols found in milines\\n\"\n*stopped,reason=\"exited-normally\"\n"
            "^error,msg=\"not GDB's\"\n(gdb) \n");
}

TEST_F(ProgramTest, TheProgramsOwnSigintAndSigtrapShowAsSignals) {
  Build({"signals.c"});
  Start();
  for (const char* shown : {"Signal received: SIGINT - Interrupt\n", "Signal received: SIGTRAP - Trace/breakpoint trap\n"}) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(WaitShown()) << host.log;
    EXPECT_TRUE(d->signalOn);
    EXPECT_NE(host.log.find(shown), std::string::npos) << host.log;
    d->Resume();
  }
  ASSERT_TRUE(WaitExit()) << host.log;
  EXPECT_TRUE(WaitOutput("after the signals\n"));
  EXPECT_NE(host.log.find("has exited normally.\n"), std::string::npos) << host.log;
}

TEST_F(ProgramTest, BreakStopsAProgramThatBlocksSigintAndItGoesOnUntouched) {
  Build({"sigblock.c"});
  Start();
  // Past main, it waits in sigwait: a SIGINT could never stop it (it would end it).
  ASSERT_TRUE(d->WaitFor(
      [&] {
        return d->mainBreakpoint->hits > 0 && d->state == DebuggerState::running &&
               mi::Process_KeepsSignalFromDebugger(d->targetProcessId, SIGINT);
      },
      kWait))
      << host.log;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    d->Break();
    // Within the break's deadline: past it the debugger would say it gave up.
    ASSERT_TRUE(WaitShown()) << host.log;
    EXPECT_EQ(host.log.find("did not stop"), std::string::npos) << host.log;
    EXPECT_EQ(host.log.find("Signal received"), std::string::npos) << "the IDE's own stop: " << host.log;
    d->Resume();
    ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait)) << host.log;
    // The stop signal did not reach it (it would stop again), nor a SIGINT.
    EXPECT_FALSE(d->WaitFor([&] { return d->state != DebuggerState::running || d->stopPending(); }, 1));
  }
  EXPECT_EQ(host.programOutput.find("took signal"), std::string::npos) << host.programOutput;
}

TEST_F(ProgramTest, AProgramThatGivesUpItsTerminalRunsOnWithoutStopsOrQuestions) {
  Build({"dropterm.c"});
  Breakpoint& after = ws->AddBreakpoint(FixturePath("dropterm.c"), 16);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 16);
  EXPECT_EQ(after.breaks, 1);
  EXPECT_EQ(host.log.find("Signal received"), std::string::npos) << host.log;
  EXPECT_TRUE(host.titles.empty());
  // A hang-up anyone else sends is the program's signal, shown as such.
  ASSERT_EQ(kill(d->targetProcessId, SIGHUP), 0);
  d->Resume();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_NE(host.log.find("Signal received: SIGHUP"), std::string::npos) << host.log;
}

TEST_F(ProgramTest, AChildProcessGdbLetsGoIsSaidOnce) {
  Build({"forks.c"});
  Breakpoint& childOnly = ws->AddBreakpoint(FixturePath("forks.c"), 5);
  Start();
  ASSERT_TRUE(WaitExit()) << host.log;
  EXPECT_EQ(childOnly.breaks, 0);
  const std::string said = "breakpoints in code that only the child runs are not hit.\n";
  EXPECT_NE(host.log.find(said), std::string::npos) << host.log;
  EXPECT_EQ(host.log.find(said), host.log.rfind(said)) << host.log;
}

TEST_F(ProgramTest, SteppingIntoTheCLibraryAsksForItsSourceOnce) {
  Build({"twoprints.c"});
  ws->AddBreakpoint(FixturePath("twoprints.c"), 6);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  auto stepInto = [&] {
    d->StepInto(ws->compiler.get(), nullptr, 0, false);
    return WaitShown();
  };
  ASSERT_TRUE(stepInto()) << host.log;
  const mi::Frame* frame = d->activeFramePtr();
  if (!frame || frame->func.find("printf") == std::string::npos)
    GTEST_SKIP() << "the C library has no line information on this machine (libc6-dbg)";
  // The user cancels the question; further steps inside do not ask again.
  ASSERT_EQ(host.titles.size(), 1u);
  EXPECT_NE(host.titles[0].find("printf.c"), std::string::npos) << host.titles[0];
  ASSERT_TRUE(stepInto()) << host.log;
  d->StepOut(false);
  ASSERT_TRUE(WaitShown()) << host.log;
  for (int i = 0; i < 3 && Line() != 7; ++i) {
    d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
    ASSERT_TRUE(WaitShown()) << host.log;
  }
  ASSERT_EQ(Line(), 7);
  // The second call: the same file, still not asked for.
  ASSERT_TRUE(stepInto()) << host.log;
  ASSERT_NE(d->activeFramePtr(), nullptr);
  EXPECT_NE(d->activeFramePtr()->func.find("printf"), std::string::npos);
  EXPECT_EQ(host.titles.size(), 1u);
  // Its watches are GDB's: a C frame without its source.
  EXPECT_FALSE(d->activeFrameInVxSource());
  Watch format("format");
  EXPECT_TRUE(d->GdbResolveWatch(format)) << format.value.value_or("");
  EXPECT_NE(format.value.value_or("").find("second %d"), std::string::npos) << format.value.value_or("");
}

TEST_F(ProgramTest, WatchesInACFrameAreGdbsAndFollowEveryStep) {
  Build({"watched.c", "watched_other.c"});
  ws->AddBreakpoint(FixturePath("watched.c"), 17);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  ASSERT_EQ(Line(), 17);
  struct Case {
    const char* expression;
    const char* type;
    const char* before;  // at the breakpoint
    const char* after;   // four lines later
  };
  const Case cases[] = {
      {"local", "int", "6", "9"},      {"counter", "int", "5", "6"},  {"s.x", "int", "1", "4"},
      {"a[3]", "int", "30", "33"},     {"*p", "int", "6", "9"},       {"s", "struct point", "{x = 1, y = 2}", "{x = 4, y = 2}"},
      {"local + a[3]", "int", "36", "42"},
  };
  std::vector<Watch> watches;
  for (const Case& c : cases) watches.emplace_back(c.expression);
  auto check = [&](bool after) {
    for (std::size_t i = 0; i < watches.size(); ++i) {
      SCOPED_TRACE(cases[i].expression);
      std::string type;
      const char* expected = after ? cases[i].after : cases[i].before;
      EXPECT_TRUE(d->GdbResolveWatch(watches[i], &type));
      EXPECT_EQ(watches[i].value.value_or("<none>"), expected);
      EXPECT_EQ(type, cases[i].type);
    }
  };
  check(false);
  for (int step = 0; step < 4; ++step) {
    d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
    ASSERT_TRUE(WaitShown()) << host.log;
  }
  ASSERT_EQ(Line(), 21);
  check(true);

  // What GDB cannot evaluate is said in its words; without a stopped
  // program nothing is asked.
  Watch missing("nosuch + 1");
  EXPECT_FALSE(d->GdbResolveWatch(missing));
  EXPECT_NE(missing.value.value_or("").find("No symbol \"nosuch\" in current context"), std::string::npos)
      << missing.value.value_or("");
  Watch none;
  EXPECT_FALSE(d->GdbResolveWatch(none));
  EXPECT_EQ(none.value.value_or("<none>"), "");
  Watch control(std::string("a\nb"));
  EXPECT_FALSE(d->GdbResolveWatch(control));
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
  Watch late("local");
  EXPECT_FALSE(d->GdbResolveWatch(late));
  EXPECT_EQ(late.value.value_or(""), "Debugger required for symbol evaluation in \"local\"");
}

TEST_F(ProgramTest, TheCallersFrameShowsItsFileAtTheCall) {
  Build({"watched.c", "watched_other.c"});
  ws->AddBreakpoint(FixturePath("watched_other.c"), 3);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(host.caret, FixturePath("watched_other.c") + ":3");
  ASSERT_GE(d->frameCount, 2);
  EXPECT_TRUE(d->ShowFrameSource(1, true, true));
  EXPECT_EQ(host.opened.back(), FixturePath("watched.c"));
  EXPECT_EQ(host.caret, FixturePath("watched.c") + ":16");
  d->SelectFrame(1);
  EXPECT_EQ(d->activeFrameLevel, 1);
  Watch v("local");
  EXPECT_TRUE(d->GdbResolveWatch(v));
  EXPECT_EQ(v.value.value_or(""), "3");
}

TEST_F(ProgramTest, GdbsRefusalOfAnExecutionCommandIsShown) {
  Build({"hello.c"});
  ws->AddBreakpoint(FixturePath("hello.c"), 13);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  host.log.clear();
  // The command goes without a wait; GDB's refusal comes as its reply.
  EXPECT_TRUE(d->GdbExecFinish());
  const std::string refusal = "Debugger Error: \"finish\" not meaningful in the outermost frame.\n";
  ASSERT_TRUE(d->WaitFor([&] { return host.log.find(refusal) != std::string::npos && Shown(); }, kWait)) << host.log;
  EXPECT_EQ(Line(), 13);
}

}  // namespace
}  // namespace vide
