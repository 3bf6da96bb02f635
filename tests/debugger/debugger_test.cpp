// The debugger on real GDB sessions: gdb 13 on small C programs built with
// gcc -g, started through a one-project workspace.
#include <gtest/gtest.h>

#include <csignal>

#include "debugger/engine/debugger.h"
#include "debugger/engine/evaltarget_adapter.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::FixturePath;
using test::TestHost;
using test::TestWorkspace;

// The inherited fixture supplies the debugger, the workspace and the recording host. Commands are
// followed by a wait, since a stop or an exit arrives from GDB some time after the call has
// returned.
class DebuggerSessionTest : public test::RealGdbTest {
 protected:
  std::string Eval(const std::string& e) { return d->GdbEvaluateExpression(e).value_or("<none>"); }
};

// One whole session from start to end: stop at a breakpoint, inspect the stop, continue to the
// exit, then close the session. The host records what a user would see, and the checks compare it
// with the debugger's own state.
TEST_F(DebuggerSessionTest, StartRunsToUserBreakpointShowsStackAndRunsToExit) {
  Build("hello.c");
  // Added before the session exists, so it can only reach GDB when the program is started.
  Breakpoint& bp = ws->AddBreakpoint(FixturePath("hello.c"), 17);
  Start();
  EXPECT_EQ(d->targetFile, dir / "obj/hello");
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 17);
  EXPECT_EQ(d->activeFrameLevel, 0);
  EXPECT_TRUE(bp.inserted);
  // hits counts the times the breakpoint was reached, breaks the times the program was left
  // stopped there. They agree here, but differ once ignore counts or conditions apply.
  EXPECT_EQ(bp.hits, 1);
  EXPECT_EQ(bp.breaks, 1);
  // Start does not stop at main: the internal breakpoint let the program go on.
  EXPECT_TRUE(d->mainBreakpoint->inserted);
  EXPECT_EQ(d->mainBreakpoint->hits, 1);
  EXPECT_EQ(host.threads, "  1 \n");
  EXPECT_EQ(d->activeThread, 1);
  EXPECT_EQ(host.callStack, "  0 main Function, " + FixturePath("hello.c") + ":17\n") << host.callStack;
  EXPECT_EQ(host.caret, FixturePath("hello.c") + ":17");
  EXPECT_EQ(Eval("total"), "49");
  auto marks = d->GetFileCodeMarks(FixturePath("hello.c"));
  ASSERT_EQ(marks.breakpoints.size(), 1u);
  EXPECT_EQ(marks.breakpoints[0], std::make_pair(17, true));
  EXPECT_EQ(marks.lineCursor, 17);

  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
  // GDB reports exit codes in octal with at least two digits, so 03 stands for 3.
  EXPECT_NE(host.log.find("has exited with exit code 03"), std::string::npos) << host.log;
  EXPECT_EQ(d->targetProcessId, 0);
  // The program's exit does not end the session. The process number is cleared, but the debugger
  // only returns to its none state after Stop.
  EXPECT_TRUE(d->needReset);
  d->Stop();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::none; }, kWait)) << host.log;
  EXPECT_FALSE(bp.inserted);
  EXPECT_NE(host.log.find("Debugging stopped\n"), std::string::npos);
}

// Follows hello.c step by step. Every step is waited for before the next one is sent, since a step
// needs a stopped program.
TEST_F(DebuggerSessionTest, StepOverStepIntoStepOutAndStepOutOfMain) {
  Build("hello.c");
  // With no session yet, a step starts the program and stops it in main instead of running on.
  d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 13);  // main's breakpoint, shown for a step
  d->StepOver(ws->compiler.get(), nullptr, 0, false, false);
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(Line(), 14);
  d->StepInto(ws->compiler.get(), nullptr, 0, false);
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(d->activeFramePtr()->func, "square");
  EXPECT_EQ(d->frameCount, 2);
  // Stepping suspends the internal breakpoints.
  EXPECT_FALSE(d->mainBreakpoint->inserted);
  d->StepOut(false);
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(d->activeFramePtr()->func, "main");
  EXPECT_EQ(Line(), 14);
  // With fewer than two frames, step out continues.
  EXPECT_EQ(d->frameCount, 1);
  d->StepOut(false);
  ASSERT_TRUE(WaitExit()) << host.log;
}

// Shows how hits and breaks drift apart. With an ignore count of 2, the calls with v = 0 and v = 1
// use up the count and the third call, v = 2, stops: 3 hits, 1 break.
TEST_F(DebuggerSessionTest, IgnoreCountConditionAndDisabledBreakpoints) {
  Build("loop.c");
  Breakpoint& counted = ws->AddBreakpoint(FixturePath("loop.c"), 7);
  counted.ignore = 2;
  Breakpoint& off = ws->AddBreakpoint(FixturePath("loop.c"), 13);
  off.enabled = false;
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Eval("v"), "2");  // calls 0 and 1 were let pass
  EXPECT_EQ(counted.ignore, 0);
  EXPECT_EQ(counted.hits, 3);
  EXPECT_EQ(counted.breaks, 1);
  EXPECT_FALSE(off.inserted);

  // A condition GDB evaluates: only v == 4 stops.
  counted.condition = std::make_unique<Watch>("v == 4");
  d->Resume();
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(Eval("v"), "4");
  EXPECT_EQ(counted.hits, 5);
  EXPECT_EQ(counted.breaks, 2);
  // Checking a condition requires the host to hold the breakpoint's file; the next test refuses
  // that.
  EXPECT_EQ(host.held, FixturePath("loop.c"));
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;  // the disabled one never stopped
}

// The condition is the constant 1, so its value cannot be what prevents a stop. When the host will
// not hold an editor for the file, all five hits pass without a break and the program runs to its
// end.
TEST_F(DebuggerSessionTest, ConditionWithoutAnEditorNeverStops) {
  Build("loop.c");
  host.holdEditors = false;
  Breakpoint& bp = ws->AddBreakpoint(FixturePath("loop.c"), 7);
  bp.condition = std::make_unique<Watch>("1");
  Start();
  ASSERT_TRUE(WaitExit()) << host.log;
  EXPECT_EQ(bp.hits, 5);
  EXPECT_EQ(bp.breaks, 0);
}

TEST_F(DebuggerSessionTest, FunctionBreakpointAndUnknownBreakpointNumber) {
  Build("hello.c");
  Breakpoint& bp = ws->AddBreakpoint("", 0);
  // With both paths empty, the function name is the only thing left that can locate the
  // breakpoint.
  bp.absoluteFilePath.clear();
  bp.relativeFilePath.clear();
  bp.function = "square";
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(d->activeFramePtr()->func, "square");
  EXPECT_EQ(bp.line, 8);  // a breakpoint takes the line it stopped at
  // A breakpoint GDB has but the IDE does not know: its stop continues.
  ASSERT_TRUE(d->GdbCommand(0, false, "-break-insert hello.c:19"));
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
}

TEST_F(DebuggerSessionTest, RunToCursorBeforeTheProgramRuns) {
  Build("loop.c");
  Breakpoint& bp = ws->AddBreakpoint(FixturePath("loop.c"), 7);
  bp.enabled = false;
  d->RunToCursor(ws->compiler.get(), nullptr, 0, false, FixturePath("loop.c"), 13, false, false, false);
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 13);
  EXPECT_EQ(Eval("total"), "10");
  // The target location and the pending action must both be cleared after arrival, otherwise a
  // later stop could be taken for the end of this run.
  EXPECT_FALSE(d->advanceLocation);
  EXPECT_EQ(d->breakType, DebuggerAction::none);
  // Later stops behave as usual.
  d->ToggleBreakpoint(FixturePath("loop.c"), 7);  // the disabled one is enabled
  EXPECT_TRUE(bp.enabled);
  EXPECT_TRUE(bp.inserted);
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
}

TEST_F(DebuggerSessionTest, RunToCursorWhileStopped) {
  Build("loop.c");
  ws->AddBreakpoint(FixturePath("loop.c"), 12);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  d->RunToCursor(ws->compiler.get(), nullptr, 0, false, FixturePath("loop.c"), 13, true, false, false);
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 13);
}

// Takes a program that never ends by itself through toggle, break and stop. Each of these has to
// interrupt it first, because GDB accepts such changes only while the program is stopped.
TEST_F(DebuggerSessionTest, ToggleWhileRunningInterruptsInsertsAndContinues) {
  Build("spin.c");
  Start();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait)) << host.log;
  d->ToggleBreakpoint(FixturePath("spin.c"), 8);
  ASSERT_EQ(ws->workspace.breakpoints.size(), 1u);
  Breakpoint& bp = *ws->workspace.breakpoints[0];
  EXPECT_EQ(bp.type, BreakpointType::user);
  EXPECT_EQ(host.rowsAdded, 1);
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 8);
  EXPECT_EQ(bp.breaks, 1);
  // Toggling an enabled breakpoint removes it, from GDB too.
  d->ToggleBreakpoint(FixturePath("spin.c"), 8);
  EXPECT_TRUE(ws->workspace.breakpoints.empty());
  d->Resume();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait));
  // Break shows where the program is.
  d->Break();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_GE(d->frameCount, 1);
  // The interrupt can land anywhere, including inside a library call, so the test looks for main
  // somewhere on the stack and does not expect a particular line.
  EXPECT_NE(host.callStack.find("main Function"), std::string::npos) << host.callStack;
  d->Resume();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait));
  // Stop while running interrupts, kills and ends the session.
  d->Stop();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::none; }, kWait)) << host.log;
}

// The running state alone proves nothing here, as it already holds before the restart. A process
// number that is neither zero nor the old one shows that a new process was started.
TEST_F(DebuggerSessionTest, RestartWhileRunningRunsTheProgramAgain) {
  Build("spin.c");
  Start();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait)) << host.log;
  int first = d->targetProcessId;
  d->Restart(ws->compiler.get(), nullptr, 0, false);
  ASSERT_TRUE(d->WaitFor([&] {
    return d->state == DebuggerState::running && d->targetProcessId && d->targetProcessId != first;
  }, kWait)) << host.log;
  EXPECT_EQ(d->currentCompiler, ws->compiler.get());
  EXPECT_EQ(d->breakType, DebuggerAction::none);
}

// A breakpoint is hit in a thread other than the first, then the main thread and one of its frames
// are selected by hand. GDB numbers threads from 1, the initial one first, so the hit has to
// report a number above 1.
TEST_F(DebuggerSessionTest, ThreadsAndThreadSelection) {
  Build("threads.c", true);
  ws->AddBreakpoint(FixturePath("threads.c"), 9);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 9);
  int hit = d->hitThread;
  EXPECT_GT(hit, 1);
  EXPECT_EQ(d->activeThread, hit);
  // Three threads listed, one per line.
  EXPECT_EQ(std::count(host.threads.begin(), host.threads.end(), '\n'), 3) << host.threads;
  EXPECT_NE(host.threads.find("  1 \n"), std::string::npos);

  d->SelectThread(1);
  EXPECT_EQ(d->activeThread, 1);
  // Main waits inside the thread library (with or without its sources).
  ASSERT_NE(d->activeFramePtr(), nullptr) << host.callStack;
  // How many library frames lie above main depends on the system, so its level is searched for and
  // not assumed.
  int mainLevel = -1;
  for (const auto& f : d->frames)
    if (f.func == "main") mainLevel = f.level;
  ASSERT_GT(mainLevel, 0) << host.callStack;
  d->SelectFrame(mainLevel);
  EXPECT_EQ(d->activeFramePtr()->func, "main");
  // Main is at the barrier or already joining.
  EXPECT_TRUE(Line() == 17 || Line() == 18) << Line();
  EXPECT_NE(host.callStack.find("  0 "), std::string::npos);
  auto marks = d->GetCallStackCodeMarks();
  // Mark lines count from 1 and frame levels from 0. lineTopFrame marks the first line only while
  // another frame is selected; with frame 0 selected it is 0, as checked at the end.
  EXPECT_EQ(marks.lineCursor, d->activeFrameLevel + 1);
  EXPECT_EQ(marks.lineTopFrame, 1);
  EXPECT_EQ(Eval("t[1] != 0"), "1");

  d->SelectFrame(0);
  EXPECT_EQ(d->activeFrameLevel, 0);
  EXPECT_EQ(d->GetCallStackCodeMarks().lineTopFrame, 0);
}

// Stacks longer than 192 frames are listed in two halves of 96. With 300 frames these are levels 0
// to 95 and 204 to 299, since 300 - 96 = 204; so an index into `frames` is not a level once it
// passes 95.
TEST_F(DebuggerSessionTest, DeepStackListsFirstAndLastFrames) {
  Build("deep.c");
  ws->AddBreakpoint(FixturePath("deep.c"), 6);
  ws->workspace.setCommandLineArgs("297");  // marker + 298 deep + main = 300 frames
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(d->frameCount, 300);
  ASSERT_EQ(d->frames.size(), 192u);
  EXPECT_EQ(d->frames[95].level, 95);
  EXPECT_EQ(d->frames[96].level, 204);
  EXPECT_EQ(d->frames.back().level, 299);
  EXPECT_NE(host.callStack.find(" 95 deep Function"), std::string::npos);
  EXPECT_NE(host.callStack.find("...\n204 deep Function"), std::string::npos);
  EXPECT_NE(host.callStack.find("299 main Function"), std::string::npos);
  d->SelectFrame(204);
  EXPECT_EQ(d->GetCallStackCodeMarks().lineCursor, 98);
  EXPECT_EQ(d->GetCallStackCodeMarks().lineTopFrame, 1);
  // The editor's marks: the selected frame's line, and the stop's own line.
  auto marks = d->GetFileCodeMarks(FixturePath("deep.c"));
  EXPECT_EQ(marks.lineCursor, 11);
  EXPECT_EQ(marks.lineTopFrame, 6);
  EXPECT_FALSE(marks.error);
}

// The largest stack that is not split: marker, 190 deep frames and main make 192. One limit
// decides both the frames kept and the "..." line, so this guards against being off by one.
TEST_F(DebuggerSessionTest, StackOfExactly192FramesIsOneListing) {
  Build("deep.c");
  ws->AddBreakpoint(FixturePath("deep.c"), 6);
  ws->workspace.setCommandLineArgs("189");
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(d->frameCount, 192);
  EXPECT_EQ(d->frames.size(), 192u);
  EXPECT_EQ(host.callStack.find("..."), std::string::npos);
}

TEST_F(DebuggerSessionTest, SeveralLocationsInsertOnceAtTheOwnFilesAddress) {
  Build("multi.c");
  Breakpoint& bp = ws->AddBreakpoint(FixturePath("multi.c"), 5);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  ASSERT_TRUE(bp.bp);
  EXPECT_TRUE(bp.bp->multipleBPs.empty());
  EXPECT_EQ(bp.bp->addr.rfind("0x", 0), 0u);
  EXPECT_FALSE(bp.address);
  EXPECT_EQ(Line(), 5);
  // Only the one location stops: the second call runs to the end.
  d->Resume();
  ASSERT_TRUE(WaitExit()) << host.log;
  EXPECT_EQ(bp.breaks, 1);
}

// The stop is still processed and its line is known, but the host cannot open the file. Neither
// the caret nor the layout may change then, and ShowFrameSource has to report false.
TEST_F(DebuggerSessionTest, FrameWhoseFileCannotBeOpenedShowsNothing) {
  Build("hello.c");
  host.openFiles = false;
  ws->AddBreakpoint(FixturePath("hello.c"), 13);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(Line(), 13);
  EXPECT_TRUE(host.caret.empty());
  EXPECT_EQ(host.layoutShows, 0);
  EXPECT_FALSE(d->ShowFrameSource(d->activeFrameLevel, true, true));
  EXPECT_FALSE(d->ShowFrameSource(7, true, true));  // no such frame
}

TEST_F(DebuggerSessionTest, SignalStopIsShownWithItsName) {
  Build("spin.c");
  Start();
  ASSERT_TRUE(d->WaitFor([&] { return d->state == DebuggerState::running; }, kWait)) << host.log;
  // The signal goes to the debugged program, not to GDB. GDB stops a program on SIGUSR1 by
  // default, so this produces a stop without a breakpoint.
  ASSERT_EQ(kill(d->targetProcessId, SIGUSR1), 0);
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_TRUE(d->signalOn);
  EXPECT_EQ(d->signalThread, 1);
  EXPECT_NE(host.log.find("Signal received: SIGUSR1 - User defined signal 1\n"), std::string::npos) << host.log;
  // A stop caused by a signal is marked as an error in the call stack.
  EXPECT_TRUE(d->GetCallStackCodeMarks().error);
}

// Covers evaluation before a session, during a stop and with faulty input, then memory reads, and
// finally the same calls through DebuggerEvalTarget. The kind output tells the reasons for an
// empty result apart.
TEST_F(DebuggerSessionTest, EvaluationAndMemoryReads) {
  Build("hello.c");
  ws->AddBreakpoint(FixturePath("hello.c"), 17);
  EvaluationKind kind{};
  EXPECT_FALSE(d->GdbEvaluateIfStopped("total", &kind));
  EXPECT_EQ(kind, EvaluationKind::noDebuggerError);
  Start();
  ASSERT_TRUE(WaitShown()) << host.log;
  EXPECT_EQ(d->GdbEvaluateIfStopped("total", &kind).value_or(""), "49");
  EXPECT_EQ(kind, EvaluationKind::noError);
  EXPECT_FALSE(d->GdbEvaluateIfStopped("nosuchname", &kind));
  EXPECT_EQ(kind, EvaluationKind::symbolError);
  // A text with a line break never reaches GDB.
  EXPECT_FALSE(d->GdbEvaluateExpression("total\n-gdb-exit"));
  EXPECT_EQ(d->state, DebuggerState::stopped);

  // The cast makes GDB print a plain decimal number; a pointer would come with its type and in
  // hexadecimal, which stoull would not read as intended.
  std::string addr = Eval("(unsigned long)&total");
  std::uint64_t a = std::stoull(addr);
  auto one = d->GdbReadMemoryValue(a, 4, 'd', &kind);
  EXPECT_EQ(one.value_or(""), "49");
  EXPECT_EQ(kind, EvaluationKind::noError);
  auto bytes = d->GdbReadMemory(a, 4);
  ASSERT_TRUE(bytes);
  // The lowest byte comes first on a little-endian target, so 49 is stored as 49, 0, 0, 0.
  EXPECT_EQ((*bytes)[0], 49);
  EXPECT_EQ((*bytes)[1], 0);

  // Address 8 lies in the first page, which is normally not mapped, so the read has to fail.
  EXPECT_FALSE(d->GdbReadMemoryValue(8, 4, 'x', &kind));
  EXPECT_EQ(kind, EvaluationKind::memoryError);
  EXPECT_FALSE(d->GdbReadMemory(8, 16));
  // GdbReadMemory takes no kind argument; the reason for its failure is fetched separately, right
  // after the call.
  EXPECT_EQ(d->EvaluationErrorKind(), EvaluationKind::memoryError);

  // The same through the evaluator's view of the target.
  DebuggerEvalTarget target(*d);
  EXPECT_TRUE(target.IsStopped());
  // The evaluator's interface uses plain integer codes, so the adapter has to translate each
  // EvaluationKind into the matching eval constant.
  int k = 0;
  EXPECT_EQ(target.GdbEvaluateIfStopped("total", &k).value_or(""), "49");
  EXPECT_EQ(k, eval::kEvalNoError);
  EXPECT_FALSE(target.GdbEvaluateIfStopped("nosuchname", &k));
  EXPECT_EQ(k, eval::kEvalSymbolError);
  EXPECT_EQ(target.GdbReadMemoryValue(a, 4, 'd', &k).value_or(""), "49");
  EXPECT_EQ(target.GdbReadMemory(a, 2).value_or(std::vector<std::uint8_t>{}), (std::vector<std::uint8_t>{49, 0}));
}

}  // namespace
}  // namespace vide
