// Real debug sessions: gdb 13 on small C programs built with gcc -g.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <filesystem>
#include <fstream>

#include "debugger/engine/mi/debuggersession.h"
#include "debugger/engine/mi/process.h"
#include "runtime/sys/pty.h"
#include "runtime/sys/thread.h"
#include "tests/debugger_mi/testutil.h"

namespace vide::mi {
namespace {

using test::CompileFixture;
using test::FixturePath;
using test::RecordingHost;
using test::TempDir;

// value() is taken straight away, so this helper is only for texts that QuoteForCommand can quote,
// such as a file name with a space and a line number.
std::string Quoted(std::string_view text) { return QuoteForCommand(text).value(); }

// A stop counts only when the prompt is back as well as the state changed, because the tests send
// their next command as soon as this turns true.
bool Stopped(DebuggerSession& s) { return s.state == DebuggerState::stopped && s.promptSeen; }

// Takes one session through a whole life: load, two breakpoints, run, next, step, finish,
// continue, exit. The order matters, since breakpoint numbers, line numbers and GDB's value
// numbers in later checks depend on the steps before them.
TEST(GdbIntegration, BreakpointStepEvaluateAndExitCode) {
  TempDir dir;
  std::string program = CompileFixture(FixturePath("hello.c"), dir / "hello");
  ASSERT_FALSE(program.empty());
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  o.targetFile = program;
  o.workingDir = dir.path();
  auto env = vardo::sys::Environment::FromProcess();
  env.Set("VARDO_MI_TEST", "yes");
  o.environment = env;
  // Each argument would be altered by a shell that saw it unquoted: split at the space, cut at the
  // semicolon, expanded at the dollar sign, backquotes or star, or dropped when empty. With the
  // program's own name they make the argc of 5 checked below.
  o.arguments = {"one two", "$HOME;x", "it's \"q\" `id` *", ""};
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  EXPECT_EQ(s.state, DebuggerState::loaded);
  EXPECT_TRUE(s.targeted);
  EXPECT_TRUE(s.symbols);
  EXPECT_GT(s.gdbProcessId, 0);
  // rfind with position 0 can match only at the start, so this checks that the line opens the log.
  EXPECT_EQ(host.log.rfind("Starting debug mode\n", 0), 0u);

  // The flag is set before the command so that the session takes the reply as that of a breakpoint
  // insertion and fills bpItem. It is cleared by the time GdbCommand returns, so each insertion
  // must set it again.
  s.sentBreakInsert = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-break-insert " + Quoted("hello.c:13")));
  ASSERT_TRUE(s.bpItem);
  EXPECT_FALSE(s.sentBreakInsert);
  EXPECT_FALSE(s.breakpointError);
  EXPECT_EQ(s.bpItem->id, 1);
  EXPECT_EQ(s.bpItem->line, 13);
  EXPECT_EQ(s.bpItem->fullname, FixturePath("hello.c"));
  s.sentBreakInsert = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-break-insert hello.c:17"));
  EXPECT_EQ(s.bpItem->id, 2);

  ASSERT_TRUE(s.GdbCommand(3, true, "-exec-run"));
  // The run command returns before the program stops; the stop comes later as a record of its own,
  // which WaitFor handles. The log is printed if 20 seconds pass without it.
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s); }, 20)) << host.log;
  EXPECT_GT(s.targetProcessId, 0);
  // Looks up the program among GDB's children by its path and must find the same process that the
  // session learned from GDB.
  EXPECT_EQ(Process_GetChildExeProcessId(s.gdbProcessId, program), s.targetProcessId);
  EXPECT_EQ(s.event, DebuggerEvent::hit);
  ASSERT_TRUE(s.stopItem);
  EXPECT_EQ(s.stopItem->reason, DebuggerReason::breakpointHit);
  EXPECT_EQ(s.stopItem->bkptno, 1);
  EXPECT_EQ(s.stopItem->threadid, 1);
  EXPECT_EQ(s.stopItem->frame.func, "main");
  EXPECT_EQ(s.stopItem->frame.line, 13);
  EXPECT_EQ(s.stopItem->frame.absoluteFile, FixturePath("hello.c"));
  EXPECT_EQ(s.stopItem->frame.argsCount, 2);
  EXPECT_GE(host.stopsPending, 1);

  ASSERT_TRUE(s.GdbCommand(0, false, "-stack-info-depth"));
  EXPECT_EQ(s.frameCount, 1);
  ASSERT_TRUE(s.GdbCommand(0, false, "-thread-list-ids"));
  EXPECT_EQ(host.threads, "  1 \n");

  // The item of the last stop is dropped before each new execution command. Otherwise the wait
  // could be satisfied at once by the old stop, and the checks would read a stale frame.
  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, true, "-exec-next"));
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s) && s.stopItem; }, 10));
  EXPECT_EQ(s.event, DebuggerEvent::stepEnd);
  EXPECT_EQ(s.stopItem->frame.line, 14);

  // As with breakpoints, the pending flag tells the session that the next result is an evaluation;
  // the reply clears it and fills evaluationResult.
  s.evaluationPending = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-data-evaluate-expression answer"));
  EXPECT_FALSE(s.evaluationPending);
  EXPECT_EQ(s.evaluationResult, "42");

  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, true, "-exec-step"));
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s) && s.stopItem; }, 10));
  EXPECT_EQ(s.stopItem->frame.func, "square");
  EXPECT_EQ(s.stopItem->frame.line, 8);
  ASSERT_TRUE(s.GdbCommand(0, false, "-stack-list-frames"));
  // Inside square there are two frames: level 0 is square and level 1 its caller main.
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.frames[1].func, "main");
  EXPECT_EQ(s.frames[1].level, 1);
  EXPECT_EQ(host.stackListings, 1);

  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, true, "-exec-finish"));
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s) && s.stopItem; }, 10));
  EXPECT_EQ(s.event, DebuggerEvent::functionEnd);
  EXPECT_EQ(s.stopItem->returnValue, "49");
  // The value returned by finish is the first to enter GDB's value history, so it is $1; the
  // evaluation of answer before it took no number.
  EXPECT_EQ(s.stopItem->gdbResultVar, "$1");

  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, true, "-exec-continue"));
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s) && s.stopItem; }, 10));
  EXPECT_EQ(s.stopItem->bkptno, 2);
  // The environment and the arguments reached the program unchanged, without a shell.
  for (auto [expr, value] : {std::pair{"hasEnv", "1"}, {"argc", "5"}}) {
    // The flag was cleared by the evaluation before, so every turn of the loop sets it anew.
    s.evaluationPending = true;
    ASSERT_TRUE(s.GdbCommand(0, false, std::string("-data-evaluate-expression ") + expr));
    EXPECT_EQ(s.evaluationResult, value) << expr;
  }
  for (auto [expr, value] : {std::pair{"argv[1]", "\"one two\""}, {"argv[2]", "\"$HOME;x\""},
                             {"argv[3]", "\"it's \\\"q\\\" `id` *\""}, {"argv[4]", "\"\""}}) {
    s.evaluationPending = true;
    ASSERT_TRUE(s.GdbCommand(0, false, std::string("-data-evaluate-expression ") + expr));
    ASSERT_TRUE(s.evaluationResult);
    // The value is searched for, not compared whole, because GDB prints a char pointer as an
    // address followed by the string. It also escapes quotes within the string, hence the
    // backslashes expected for argv[3].
    EXPECT_NE(s.evaluationResult->find(value), std::string::npos) << expr << ": " << *s.evaluationResult;
  }
  s.evaluationPending = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-data-evaluate-expression nosuchvar"));
  // An error reply from GDB still counts as a command carried out: GdbCommand returns true, and
  // the failure shows in evaluationError with evaluationResult left empty.
  EXPECT_EQ(s.evaluationError, DebuggerEvaluationError::symbolNotFound);
  EXPECT_FALSE(s.evaluationResult);
  s.evaluationPending = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-data-read-memory &answer x 1 1 4"));
  // Four units of one byte each are read from answer, which holds 42: 0x2a comes first because the
  // machine stores the low byte first.
  EXPECT_EQ(s.evaluationResult, "0x2a,0x00,0x00,0x00");
  EXPECT_EQ(s.memoryTotalBytes, 4);

  ASSERT_TRUE(s.GdbCommand(0, true, "-exec-continue"));
  // After the program ends GDB is still there with the file loaded, so the state goes back to
  // loaded, not none, and only the event tells that the program has exited.
  ASSERT_TRUE(s.WaitFor([&] { return s.state == DebuggerState::loaded && s.event == DebuggerEvent::exit; }, 10));
  EXPECT_TRUE(s.needReset);
  EXPECT_EQ(s.targetProcessId, 0);
  // GDB reports exit codes in octal with a leading zero, and the log shows the text as it came:
  // 03.
  EXPECT_NE(host.log.find("The program " + program + " has exited with exit code 03.\n"), std::string::npos)
      << host.log;
  EXPECT_EQ(host.watchResets, 1);

  s.GdbExit();
  EXPECT_EQ(s.state, DebuggerState::none);
  EXPECT_EQ(s.gdbProcessId, 0);
  EXPECT_FALSE(s.gdb().HasProcess());
  // The expected text is 18 characters long with its line break, so this compares the very end of
  // the log.
  EXPECT_EQ(host.log.substr(host.log.size() - 18), "Debugging stopped\n");
  // An exit that was asked for must not be logged as the loss of GDB.
  EXPECT_EQ(host.log.find("GDB lost"), std::string::npos);
}

// Stops a program that keeps running by SIGINT three times. The same signal gives a different
// event each time, depending on interruptsSent and breakType, and the last stop is then used to
// kill the program.
TEST(GdbIntegration, InterruptWithSignalAndKill) {
  TempDir dir;
  std::string program = CompileFixture(FixturePath("spin.c"), dir / "spin");
  ASSERT_FALSE(program.empty());
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  o.targetFile = program;
  o.workingDir = dir.path();
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  ASSERT_TRUE(s.GdbCommand(3, true, "-exec-run"));
  ASSERT_TRUE(s.WaitFor([&] { return s.state == DebuggerState::running; }, 10)) << host.log;
  // The process id must be known here: 0 given to kill would signal the test's own process group.
  ASSERT_GT(s.targetProcessId, 0);

  // A break from the user: the SIGINT stop is shown. (The program is let
  // run past its start-up first: during the loader's work GDB itself stops
  // and steps it, and a signal then is not a user's break.)
  vardo::sys::Sleep(0.5);
  ASSERT_TRUE(Process_Break(s.targetProcessId));
  // The test sends the signal itself, so it also keeps the count that marks a SIGINT as the IDE's.
  // The session takes it back to 0 when the stop arrives; left at 1, the next SIGINT would pass
  // for the IDE's too.
  s.interruptsSent = 1;
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s); }, 10)) << host.log;
  EXPECT_EQ(s.event, DebuggerEvent::breakEvent);
  ASSERT_TRUE(s.stopItem);
  EXPECT_EQ(s.stopItem->reason, DebuggerReason::signalReceived);
  EXPECT_EQ(s.stopItem->name, "SIGINT");
  EXPECT_EQ(s.interruptsSent, 0);

  // A SIGINT that the IDE did not send is the program's: a signal.
  s.event = DebuggerEvent::none;
  // Event and stop item are both cleared, so that what is checked after the next stop can only
  // come from that stop.
  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, false, "-exec-continue"));
  ASSERT_TRUE(s.WaitFor([&] { return s.state == DebuggerState::running; }, 10));
  // Sent with plain kill and with interruptsSent still 0, which is the only difference from the
  // user's break above.
  ASSERT_EQ(kill(s.targetProcessId, SIGINT), 0);
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s); }, 10)) << host.log;
  EXPECT_EQ(s.event, DebuggerEvent::signal);

  // The IDE's own interruption produces no event.
  s.event = DebuggerEvent::none;
  s.stopItem.reset();
  ASSERT_TRUE(s.GdbCommand(0, false, "-exec-continue"));
  ASSERT_TRUE(s.WaitFor([&] { return s.state == DebuggerState::running; }, 10));
  // An internal break is for the IDE's own needs. The stop is still taken in, so Stopped turns
  // true, but event keeps the none set above and breakType falls back to none, so that it covers
  // one stop only.
  s.breakType = DebuggerAction::internal;
  ASSERT_TRUE(Process_Break(s.targetProcessId));
  s.interruptsSent = 1;
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s); }, 10));
  EXPECT_EQ(s.event, DebuggerEvent::none);
  EXPECT_EQ(s.breakType, DebuggerAction::none);

  // Killing ends the program but not GDB: the state returns to loaded, and the log line has no
  // exit code because the program did not exit by itself.
  EXPECT_TRUE(s.GdbAbortExec());
  EXPECT_FALSE(s.sentKill);
  EXPECT_EQ(s.state, DebuggerState::loaded);
  EXPECT_EQ(s.targetProcessId, 0);
  EXPECT_NE(host.log.find("The program " + program + " has exited.\n"), std::string::npos) << host.log;
  s.GdbExit();
  EXPECT_EQ(s.state, DebuggerState::none);
}

// Every path passed to GDB here holds characters that its command syntax treats specially, so one
// missed or doubled escape makes loading, the source path or the breakpoint fail.
TEST(GdbIntegration, ProgramPathWithQuoteSpaceAndBackslash) {
  TempDir dir;
  std::string folder = dir / "it's a \"dir\"\\x";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::string source = folder + "/hello world.c";
  // The source is copied into the odd folder before compiling, so that the debug information
  // carries the odd path as well and not only the program's name.
  std::filesystem::copy_file(FixturePath("hello.c"), source);
  std::string program = CompileFixture(source, folder + "/hello \"q\" \\b");
  ASSERT_FALSE(program.empty());
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  o.targetFile = program;
  o.sourceDirs = {folder, dir.path()};
  o.projectRoots = {dir.path()};
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  EXPECT_TRUE(s.targeted);
  EXPECT_TRUE(s.symbols);
  CommandReply dirs = s.GdbExecute("-environment-directory");
  ASSERT_TRUE(dirs.ok());
  EXPECT_NE(dirs.record.results.Get("source-path").find(folder), std::string_view::npos);
  s.sentBreakInsert = true;
  // Without quoting, the space would split the location into two arguments.
  ASSERT_TRUE(s.GdbCommand(0, false, "-break-insert " + Quoted("hello world.c:13")));
  ASSERT_TRUE(s.bpItem);
  EXPECT_EQ(s.bpItem->fullname, source);
  ASSERT_TRUE(s.GdbCommand(3, true, "-exec-run"));
  ASSERT_TRUE(s.WaitFor([&] { return Stopped(s) && s.stopItem; }, 20)) << host.log;
  EXPECT_EQ(s.stopItem->frame.absoluteFile, source);
  EXPECT_EQ(Process_GetChildExeProcessId(s.gdbProcessId, program), s.targetProcessId);
  // A text with a line break never reaches GDB.
  EXPECT_FALSE(s.GdbCommand(0, false, "-break-insert a.c:1\n-gdb-exit"));
  EXPECT_NE(host.log.find("not sent"), std::string::npos);
  // Had the second line been passed on, GDB would have quit; an open session shows that the whole
  // text was held back.
  EXPECT_TRUE(s.gdb().IsOpen());
  s.GdbExit();
}

// The owner thread idles in its own loop; records that come meanwhile
// (here the stop after the run) reach it through the wake-up callback.
TEST(GdbIntegration, RecordsArriveThroughTheWakeUp) {
  TempDir dir;
  std::string program = CompileFixture(FixturePath("hello.c"), dir / "hello");
  ASSERT_FALSE(program.empty());
  RecordingHost host;
  DebuggerSession s(&host);
  std::mutex m;
  std::condition_variable cv;
  int posted = 0;
  // The callback only counts and wakes the waiting thread; it handles no records. The mutex guards
  // posted, which both sides change.
  s.gdb().SetWakeUp([&] {
    std::lock_guard lock(m);
    ++posted;
    cv.notify_all();
  });
  GdbInitOptions o;
  o.targetFile = program;
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  ASSERT_TRUE(s.GdbCommand(0, false, "-break-insert main"));
  ASSERT_TRUE(s.GdbCommand(3, true, "-exec-run"));
  // The run has been sent but its stop not yet handled, so the stop can reach the session only
  // through the loop below.
  EXPECT_NE(s.state, DebuggerState::stopped);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A wake-up may bring records other than the stop, so the state is tested after each round. One
  // deadline serves the whole loop, and the rounds together last 20 seconds at most.
  while (!Stopped(s) && std::chrono::steady_clock::now() < deadline) {
    {
      std::unique_lock lock(m);
      // The predicate catches a wake-up that came before the wait began: posted is then already
      // above 0 and the wait returns at once. Several wake-ups may fall together, as one
      // ProcessPending follows for them.
      cv.wait_until(lock, deadline, [&] { return posted > 0; });
      posted = 0;
    }
    // Called after the inner block has released the mutex, so the callback can still take it while
    // records are being handled.
    s.ProcessPending();
  }
  ASSERT_TRUE(Stopped(s)) << host.log;
  EXPECT_EQ(s.event, DebuggerEvent::hit);
  EXPECT_EQ(s.stopItem->frame.func, "main");
  s.GdbExit();
}

// The program's output comes through GDB's pipe unless it has a terminal
// of its own; then GDB's stream carries only GDB's records.
TEST(GdbIntegration, ProgramOutputAndItsTerminal) {
  TempDir dir;
  std::string program = CompileFixture(FixturePath("hello.c"), dir / "hello");
  ASSERT_FALSE(program.empty());
  // One argument with a space must arrive as one: argc is 2, the program's name and "x y".
  const std::string expected = "argc=2 total=49 env=0\narg1=x y\n";
  for (bool ownTerminal : {false, true}) {
    SCOPED_TRACE(ownTerminal);
    std::unique_ptr<vardo::sys::PseudoTerminal> terminal;
    std::mutex mutex;
    std::string onTerminal;
    if (ownTerminal) {
      terminal = vardo::sys::PseudoTerminal::Open();
      ASSERT_TRUE(terminal);
      terminal->StartReader([&](std::string_view text) {
        // The reader delivers text while this thread is busy with the session, hence the lock
        // around the append.
        std::lock_guard lock(mutex);
        onTerminal += text;
      });
    }
    RecordingHost host;
    DebuggerSession s(&host);
    GdbInitOptions o;
    o.targetFile = program;
    o.arguments = {"x y"};
    if (terminal) o.inferiorTty = terminal->slavePath();
    ASSERT_TRUE(s.GdbInit(o)) << host.log;
    EXPECT_EQ(host.log.find("no terminal of its own"), std::string::npos) << host.log;
    ASSERT_TRUE(s.GdbCommand(3, true, "-exec-run"));
    ASSERT_TRUE(s.WaitFor([&] { return s.event == DebuggerEvent::exit && s.promptSeen; }, 20)) << host.log;
    // With its own terminal the program must leave nothing in GDB's stream; without one, the same
    // text must arrive here whole.
    EXPECT_EQ(host.programOutput, ownTerminal ? "" : expected);
    s.GdbExit();
    if (terminal) {
      // The reader is stopped before onTerminal is compared, since the comparison takes no lock.
      terminal->StopReader();
      EXPECT_EQ(onTerminal, expected);
    }
  }
}

// A long command goes to GDB whole.
TEST(GdbIntegration, LongCommandIsSentWhole) {
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  // The sum uses no symbols and needs no running program, so any executable will do.
  o.targetFile = "/bin/true";
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  std::string sum = "1";
  for (int i = 1; i < 2500; ++i) sum += "+1";  // 4,999 characters
  s.evaluationPending = true;
  ASSERT_TRUE(s.GdbCommand(0, false, "-data-evaluate-expression " + sum));
  // The first 1 and 2,499 times "+1" make 2500; a command cut short would give a smaller sum or a
  // syntax error.
  EXPECT_EQ(s.evaluationResult, "2500");
  s.GdbExit();
}

TEST(GdbIntegration, ProgramWithoutDebugInformation) {
  TempDir dir;
  std::string program = dir / "nodebug";
  {
    std::string error;
    // The compiler is run directly here to build the same source without -g.
    auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError,
                                      {"gcc", "-O0", "-o", program, FixturePath("hello.c")}, {}, &error);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetExitCode(), 0);
  }
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  o.targetFile = program;
  // Missing debug information is no failure to start: GdbInit returns true, and only the flags and
  // the log tell of it.
  ASSERT_TRUE(s.GdbInit(o));
  EXPECT_FALSE(s.symbols);
  EXPECT_FALSE(s.targeted);  // the next run sends the file again
  EXPECT_NE(host.log.find("Target doesn't contain debug information!\n"), std::string::npos);
  s.GdbExit();
}

TEST(GdbIntegration, StartFailuresAreLoggedAndLeaveNothingBehind) {
  // The folder and PATH of the test's own process are noted first and compared at the end: a
  // failed start, even one with workingDir set to "/", must not change them.
  auto cwd = std::filesystem::current_path();
  auto pathBefore = vardo::sys::GetEnvironment("PATH");
  {
    RecordingHost host;
    DebuggerSession s(&host);
    GdbInitOptions o;
    o.gdbProgram = "no-such-gdb-program";
    o.targetFile = "/bin/true";
    o.workingDir = "/";
    EXPECT_FALSE(s.GdbInit(o));
    EXPECT_NE(host.log.find("Debugger Fatal Error: Command no-such-gdb-program for GDB is not available.\n"),
              std::string::npos);
    EXPECT_EQ(s.state, DebuggerState::none);
    EXPECT_NE(host.log.find("Debugging stopped\n"), std::string::npos);
  }
  {
    RecordingHost host;
    DebuggerSession s(&host);
    GdbInitOptions o;
    // A script stands in for GDB and in this mode stays silent, so the start can end only by the
    // timeout, kept at 0.3 seconds to make the test quick.
    o.gdbProgram = FixturePath("fakegdb.sh");
    auto env = vardo::sys::Environment::FromProcess();
    env.Set("FAKE_GDB_MODE", "mute");
    o.environment = env;
    o.targetFile = "/bin/true";
    o.startTimeout = 0.3;
    EXPECT_FALSE(s.GdbInit(o));
    EXPECT_NE(host.log.find("Debugger Fatal Error: GDB did not answer\n"), std::string::npos) << host.log;
    EXPECT_EQ(s.state, DebuggerState::none);
    // The script did start, unlike the missing program above, so a failed start must also get rid
    // of the process.
    EXPECT_FALSE(s.gdb().HasProcess());
  }
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  EXPECT_EQ(vardo::sys::GetEnvironment("PATH"), pathBefore);
}

TEST(GdbIntegration, GdbLostIsReported) {
  RecordingHost host;
  DebuggerSession s(&host);
  GdbInitOptions o;
  o.targetFile = "/bin/true";
  ASSERT_TRUE(s.GdbInit(o)) << host.log;
  // SIGKILL cannot be caught, so GDB goes without a farewell, and the session has to notice the
  // loss by itself.
  ASSERT_EQ(kill(s.gdbProcessId, SIGKILL), 0);
  // A lost GDB leads to terminated, while a proper GdbExit leads to none.
  ASSERT_TRUE(s.WaitFor([&] { return s.state == DebuggerState::terminated; }, 10));
  EXPECT_NE(host.log.find("Debugger Fatal Error: GDB lost\nDebugging stopped\n"), std::string::npos) << host.log;
  EXPECT_EQ(host.layoutHides, 1);
  EXPECT_FALSE(s.gdb().HasProcess());
  // Once GDB is gone a command is refused with false instead of waiting for an answer.
  EXPECT_FALSE(s.GdbCommand(1, false, "-gdb-version"));
}

}  // namespace
}  // namespace vide::mi
