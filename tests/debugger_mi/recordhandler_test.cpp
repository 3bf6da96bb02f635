// What GDB's records do to the session, line by line, without a GDB: the
// lines are handed over the way the reader thread hands them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "debugger/engine/mi/debuggersession.h"
#include "runtime/sys/thread.h"
#include "tests/debugger_mi/testutil.h"

namespace vide::mi {
namespace {

using test::FixturePath;
using test::RecordingHost;

// Drives a DebuggerSession with literal MI lines and reads the outcome from the session's fields
// and from the RecordingHost, which collects log text and counts. Feed passes the lines in order
// to ProcessGdbLine on the calling thread, so the effects can be checked as soon as it returns.
// The session remembers state between records, such as sentKill, evaluationPending and
// interruptsSent; a test sets what it needs before it feeds the reply, and a fresh Fixture
// separates cases. host must stay declared before s: the session gets its address, and members are
// destroyed in reverse order, so the host outlives it.
struct Fixture {
  RecordingHost host;
  DebuggerSession s{&host};
  Fixture() { s.targetFile = "/work/prog"; }
  void Feed(std::initializer_list<const char*> lines) {
    for (const char* l : lines) s.ProcessGdbLine(l);
  }
};

TEST(RecordHandler, ExitRecords) {
  struct Case {
    const char* line;
    const char* logged;
  };
  // exit-code is copied into the message as text, so "03" keeps its leading zero. The signal row
  // shows that the signal's name does not reach the log.
  const Case cases[] = {
      {"*stopped,reason=\"exited-normally\"", "The program /work/prog has exited normally.\n"},
      {"*stopped,reason=\"exited\",exit-code=\"03\"", "The program /work/prog has exited with exit code 03.\n"},
      {"*stopped,reason=\"exited-signalled\",signal-name=\"SIGSEGV\"", "The program /work/prog has exited with a signal.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Fixture f;
    f.s.SetState(DebuggerState::running);
    // A process ID is set first so that its reset to 0 below is a visible change.
    f.s.targetProcessId = 77;
    f.s.ProcessGdbLine(c.line);
    EXPECT_EQ(f.host.log, c.logged);
    EXPECT_EQ(f.s.event, DebuggerEvent::exit);
    EXPECT_TRUE(f.s.needReset);
    // The state falls back to loaded, not terminated: the program is gone, but the GDB session
    // goes on.
    EXPECT_EQ(f.s.state, DebuggerState::loaded);
    EXPECT_EQ(f.s.targetProcessId, 0);
    // An exit leaves no stop item; event alone tells it from a stop at a location.
    EXPECT_FALSE(f.s.stopItem);
    EXPECT_EQ(f.host.watchResets, 1);
    EXPECT_EQ(f.host.stopsPending, 1);
  }
}

TEST(RecordHandler, StopReasonsMakeEvents) {
  // breakType and interruptsSent are set before the record is fed, and the two After fields are
  // what the handler must leave behind. The same SIGINT line gives different events depending on
  // them.
  struct Case {
    const char* line;
    DebuggerAction breakType;
    int interruptsSent;  // the IDE's interruptions in flight
    bool underValgrind;
    DebuggerEvent event;
    DebuggerAction breakTypeAfter;
    int interruptsAfter;
    DebuggerReason reason;
  };
  const char* sigint = "*stopped,reason=\"signal-received\",signal-name=\"SIGINT\"";
  const char* sigtrap = "*stopped,reason=\"signal-received\",signal-name=\"SIGTRAP\"";
  const char* hit = "*stopped,reason=\"breakpoint-hit\",bkptno=\"3\",thread-id=\"2\"";
  using A = DebuggerAction;
  using E = DebuggerEvent;
  using R = DebuggerReason;
  // Read the rows as state before, event, state after. With internal and 1 in flight, a SIGINT
  // gives no event and leaves none and 0. In the last row a breakpoint hit comes first: the count
  // stays 1 and breakType turns from none to internal, which is just the starting state of the
  // first SIGINT row, so the late signal will then pass without an event.
  const Case cases[] = {
      {hit, A::none, 0, false, E::hit, A::none, 0, R::breakpointHit},
      {"*stopped,reason=\"end-stepping-range\",thread-id=\"1\"", A::none, 0, false, E::stepEnd, A::none, 0,
       R::endSteppingRange},
      {"*stopped,reason=\"function-finished\",gdb-result-var=\"$1\",return-value=\"49\"", A::none, 0, false,
       E::functionEnd, A::none, 0, R::functionFinished},
      {"*stopped,reason=\"location-reached\"", A::none, 0, false, E::locationReached, A::none, 0, R::locationReached},
      {"*stopped,reason=\"signal-received\",signal-name=\"SIGSEGV\",signal-meaning=\"Segmentation fault\"", A::none,
       0, false, E::signal, A::none, 0, R::signalReceived},
      // A SIGINT is the IDE's own only while one of its interruptions is in flight.
      {sigint, A::internal, 1, false, E::none, A::none, 0, R::signalReceived},
      {sigint, A::none, 1, false, E::breakEvent, A::none, 0, R::signalReceived},
      {sigint, A::advance, 1, false, E::breakEvent, A::advance, 0, R::signalReceived},
      {sigint, A::restart, 1, false, E::none, A::restart, 0, R::signalReceived},
      {sigint, A::stop, 1, false, E::none, A::stop, 0, R::signalReceived},
      {sigint, A::none, 0, false, E::signal, A::none, 0, R::signalReceived},
      // A SIGTRAP is the program's own (its debug break) ...
      {sigtrap, A::none, 0, false, E::signal, A::none, 0, R::signalReceived},
      {sigtrap, A::internal, 1, false, E::signal, A::internal, 1, R::signalReceived},
      // ... except under valgrind, whose pause at an error it is.
      {sigtrap, A::none, 0, true, E::breakEvent, A::none, 0, R::signalReceived},
      // A stop that comes before the interruption answers a Break; the
      // late signal will not show as a second one.
      {hit, A::none, 1, false, E::hit, A::internal, 1, R::breakpointHit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " in flight " + std::to_string(c.interruptsSent) +
                 (c.underValgrind ? " valgrind" : ""));
    Fixture f;
    f.s.breakType = c.breakType;
    f.s.interruptsSent = c.interruptsSent;
    f.s.usingValgrind = c.underValgrind;
    f.s.ProcessGdbLine(c.line);
    // The state is stopped in all rows, also where the event is none: the program has halted even
    // if the stop is not to be shown.
    EXPECT_EQ(f.s.state, DebuggerState::stopped);
    EXPECT_EQ(f.s.event, c.event) << ToString(f.s.event);
    EXPECT_EQ(f.s.breakType, c.breakTypeAfter);
    EXPECT_EQ(f.s.interruptsSent, c.interruptsAfter);
    // The stop item is filled even when the event is none, so its presence does not mean that
    // there is a stop to report.
    ASSERT_TRUE(f.s.stopItem);
    EXPECT_EQ(f.s.stopItem->reason, c.reason);
    // A stop clears the prompt mark; GDB counts as idle again only when its next prompt arrives.
    EXPECT_FALSE(f.s.promptSeen);
  }
  // The rows above check just the reason. This record shows that the signal's name and meaning,
  // the thread and the frame reach the stop item as well.
  Fixture f;
  f.Feed({"*stopped,reason=\"signal-received\",signal-name=\"SIGSEGV\",signal-meaning=\"Segmentation fault\","
          "frame={addr=\"0x1\",func=\"crash\",file=\"c.c\",fullname=\"/ws/src/c.c\",line=\"9\"},thread-id=\"4\""});
  EXPECT_EQ(f.s.stopItem->name, "SIGSEGV");
  EXPECT_EQ(f.s.stopItem->meaning, "Segmentation fault");
  EXPECT_EQ(f.s.stopItem->threadid, 4);
  EXPECT_EQ(f.s.stopItem->frame.line, 9);
  // Unknown reasons and stops without one record nothing.
  Fixture g;
  // Both records still move the state to stopped, while event and stop item stay empty.
  g.Feed({"*stopped,reason=\"solib-event\"", "*stopped"});
  EXPECT_EQ(g.s.state, DebuggerState::stopped);
  EXPECT_EQ(g.s.event, DebuggerEvent::none);
  EXPECT_FALSE(g.s.stopItem);
  // Under valgrind such a stop is the start pause.
  Fixture v;
  v.s.usingValgrind = true;
  // The record has a frame but no reason; with usingValgrind set, the missing reason is what
  // selects this event.
  v.Feed({"*stopped,frame={func=\"_start\"}"});
  EXPECT_EQ(v.s.event, DebuggerEvent::valgrindStartPause);
}

TEST(RecordHandler, FrameFileThroughTheWorkspaceMapping) {
  Fixture f;
  // With this prefix the host's mapping shortens the path, so file becomes src/c.c in place of
  // GDB's c.c, while absoluteFile keeps the full path.
  f.host.mapPrefix = "/ws/";
  f.Feed({"*stopped,reason=\"end-stepping-range\",frame={func=\"f\",file=\"c.c\",fullname=\"/ws/src/c.c\",line=\"2\"}"});
  EXPECT_EQ(f.s.stopItem->frame.file, "src/c.c");
  EXPECT_EQ(f.s.stopItem->frame.absoluteFile, "/ws/src/c.c");
}

TEST(RecordHandler, PromptAndTheProcessIdSearch) {
  // A running notification followed by the prompt, with the process known
  // from GDB's thread-group record.
  Fixture f;
  f.s.SetState(DebuggerState::loaded);
  // Order matters here. The thread-group record supplies the process ID, *running starts the wait,
  // and the prompt right after it completes the change to running.
  f.Feed({"=thread-group-started,id=\"i1\",pid=\"4242\"", "8^running", "*running,thread-id=\"all\"", "(gdb) "});
  EXPECT_EQ(f.s.targetProcessId, 4242);
  EXPECT_EQ(f.s.state, DebuggerState::running);
  EXPECT_TRUE(f.s.promptSeen);
  EXPECT_FALSE(f.s.waitingForPID);
  // Any record between the notification and the prompt ends the wait...
  Fixture g;
  g.s.SetState(DebuggerState::loaded);
  // A process ID that is already known leaves nothing to search for, so the outcome depends on the
  // wait alone.
  g.s.targetProcessId = 5;
  g.Feed({"*running,thread-id=\"all\"", "~\"text\"", "(gdb) "});
  // The state is still loaded after the prompt, so neither *running nor a prompt is enough by
  // itself; they must follow each other.
  EXPECT_EQ(g.s.state, DebuggerState::loaded);
  // ...but the program's own output, which shares GDB's pipe, does not.
  Fixture h;
  h.s.SetState(DebuggerState::loaded);
  h.s.targetProcessId = 5;
  // The middle line starts with no record character and parses as unknown, which leaves the wait
  // untouched.
  h.Feed({"*running,thread-id=\"all\"", "hello from the program", "(gdb) "});
  EXPECT_EQ(h.s.state, DebuggerState::running);
  // Execution and result records clear the prompt mark; a prompt sets it.
  h.Feed({"*stopped"});
  EXPECT_FALSE(h.s.promptSeen);
  h.Feed({"(gdb)"});
  EXPECT_TRUE(h.s.promptSeen);
  h.Feed({"^done"});
  EXPECT_FALSE(h.s.promptSeen);
  // No prompt follows ^exit, so the mark is set together with the terminated state; a wait for the
  // prompt would otherwise last until its limit.
  h.Feed({"^exit"});
  EXPECT_EQ(h.s.state, DebuggerState::terminated);
  EXPECT_TRUE(h.s.promptSeen);
}

TEST(RecordHandler, ProcessNotFoundEndsTheSession) {
  Fixture f;
  f.s.SetState(DebuggerState::loaded);
  f.s.gdbProcessId = 1;  // init has no child named like this
  f.s.targetFile = "/no/such/program-name";
  double t0 = vardo::sys::GetTime();
  // No record has given a process ID, so the prompt makes the session look for the target among
  // GDB's child processes. The search runs inside this call and blocks it.
  f.Feed({"*running,thread-id=\"all\"", "(gdb) "});
  // The lower bound shows that the search does not give up at the first miss. There is no upper
  // bound, since a loaded machine may take longer.
  EXPECT_GE(vardo::sys::GetTime() - t0, 2.4);
  EXPECT_EQ(f.s.state, DebuggerState::terminated);
  EXPECT_EQ(f.host.log, "Debugger Error: No target process ID\nDebugging stopped\n");
  EXPECT_EQ(f.host.breakpointResets, 1);
  // The session ended by itself and not by ^exit, and the prompt mark is set all the same.
  EXPECT_TRUE(f.s.promptSeen);
}

TEST(RecordHandler, KillReplies) {
  {
    Fixture f;
    f.s.SetState(DebuggerState::stopped);
    // This flag gives a bare ^done its meaning. The last block feeds the same kind of record
    // without it, and neither log nor event changes.
    f.s.sentKill = true;
    f.s.targetProcessId = 9;
    f.Feed({"4^done"});
    EXPECT_FALSE(f.s.sentKill);
    EXPECT_EQ(f.s.state, DebuggerState::loaded);
    EXPECT_EQ(f.s.targetProcessId, 0);
    EXPECT_EQ(f.host.log, "The program /work/prog has exited.\n");
    EXPECT_EQ(f.s.event, DebuggerEvent::exit);
  }
  {
    Fixture f;
    f.s.sentKill = true;
    // When the reply names a reason and an exit code, both go into the message; the bare reply
    // above gives just "has exited."
    f.Feed({"^done,reason=\"exited-normally\",exit-code=\"0\""});
    EXPECT_EQ(f.host.log, "The program /work/prog has exited normally with exit code 0.\n");
  }
  {
    // Other replies do not end the program.
    Fixture f;
    f.Feed({"^done"});
    EXPECT_TRUE(f.host.log.empty());
    EXPECT_EQ(f.s.event, DebuggerEvent::none);
  }
}

// No command is sent here, so the replies are told apart by the names of their results, such as
// depth, stack or thread-ids, and by flags set beforehand. One session serves the whole test, so
// what an earlier reply left behind is still there for the next.
TEST(RecordHandler, DoneReplies) {
  Fixture f;
  // Marks a breakpoint command as under way; the reply clears the mark and leaves its breakpoint
  // in bpItem. The token 6 matches no command and does not get in the way.
  f.s.sentBreakInsert = true;
  f.Feed({"6^done,bkpt={number=\"1\",type=\"breakpoint\",addr=\"<MULTIPLE>\"},{number=\"1.1\",addr=\"0x1\"},"
          "{number=\"1.2\",addr=\"0x2\"}"});
  EXPECT_FALSE(f.s.sentBreakInsert);
  ASSERT_TRUE(f.s.bpItem);
  EXPECT_EQ(f.s.bpItem->id, 1);
  ASSERT_EQ(f.s.bpItem->multipleBPs.size(), 2u);
  EXPECT_EQ(f.s.bpItem->multipleBPs[1].id, 0);

  // Three old frames are planted because a new depth makes the stored list stale: frameCount
  // becomes 7 and frames must be emptied, not resized to match.
  f.s.frames.resize(3);
  f.Feed({"^done,depth=\"7\""});
  EXPECT_EQ(f.s.frameCount, 7);
  EXPECT_TRUE(f.s.frames.empty());

  // The list repeats the name frame, and its order is the order of frames: index 0 is the
  // innermost function.
  f.Feed({"^done,stack=[frame={level=\"0\",func=\"square\",line=\"8\"},frame={level=\"1\",func=\"main\","
          "from=\"/lib/libc.so.6\"}]"});
  ASSERT_EQ(f.s.frames.size(), 2u);
  EXPECT_EQ(f.s.frames[0].func, "square");
  EXPECT_EQ(f.s.frames[1].from, "/lib/libc.so.6");
  EXPECT_EQ(f.host.stackListings, 1);

  f.Feed({"^done,thread-ids={thread-id=\"3\",thread-id=\"2\",thread-id=\"1\"},current-thread-id=\"1\""});
  // The reply lists 3, 2, 1 and the host gets the threads in ascending order, one to a line.
  EXPECT_EQ(f.host.threads, "  1 \n  2 \n  3 \n");
  f.Feed({"^done,new-thread-id=\"2\",frame={func=\"f\"}"});
  EXPECT_EQ(f.s.activeThread, 2);

  f.s.evaluationPending = true;
  // MI escaping is gone from the stored result, so the inner \" arrives as plain quotes. The reply
  // also clears evaluationPending.
  f.Feed({"^done,value=\"{a = 1, b = \\\"x\\\"}\""});
  EXPECT_FALSE(f.s.evaluationPending);
  EXPECT_EQ(f.s.evaluationResult, "{a = 1, b = \"x\"}");

  // Must be set again, since the value reply above cleared it. A memory reply answers an
  // evaluation too.
  f.s.evaluationPending = true;
  f.Feed({"^done,addr=\"0x7ffc\",nr-bytes=\"2\",total-bytes=\"2\",next-row=\"0x7ffe\",prev-row=\"0x7ffa\","
          "memory=[{addr=\"0x7ffc\",data=[\"0x2a\",\"0x01\"]}]"});
  // The cells are joined by commas without quotes or brackets. The next-row address is read as
  // hexadecimal and stored as a number.
  EXPECT_EQ(f.s.evaluationResult, "0x2a,0x01");
  EXPECT_EQ(f.s.memoryTotalBytes, 2);
  EXPECT_EQ(f.s.memoryNextRow, 0x7ffeu);
}

TEST(RecordHandler, ErrorReplies) {
  struct EvalCase {
    const char* line;
    DebuggerEvaluationError error;
  };
  // The error kind is chosen from the wording of GDB's message; text that matches no known wording
  // becomes unknown.
  const EvalCase evals[] = {
      {"^error,msg=\"No symbol \\\"x\\\" in current context.\"", DebuggerEvaluationError::symbolNotFound},
      {"^error,msg=\"Cannot access memory at address 0x0\"", DebuggerEvaluationError::memoryCantBeRead},
      {"^error,msg=\"A syntax error in expression, near `'.\"", DebuggerEvaluationError::unknown},
  };
  for (const auto& c : evals) {
    SCOPED_TRACE(c.line);
    Fixture f;
    f.s.evaluationPending = true;
    // An old result is planted to show that a failure removes it; otherwise a caller could take
    // the previous value for the answer.
    f.s.evaluationResult = "old";
    f.s.SetState(DebuggerState::stopped);
    f.Feed({c.line});
    EXPECT_FALSE(f.s.evaluationPending);
    EXPECT_FALSE(f.s.evaluationResult);
    EXPECT_EQ(f.s.evaluationError, c.error);
    // A failed evaluation says nothing about whether the program runs, so the state must not move.
    EXPECT_EQ(f.s.state, DebuggerState::stopped);
  }
  struct StateCase {
    const char* msg;
    DebuggerState after;
  };
  // Without a pending evaluation the message decides the state. Those that mean there is no
  // process lead back to loaded, and the one about function bounds means that the program is
  // stopped. The rest leave running as it was, including the memory error that the table above
  // treats as an evaluation failure.
  const StateCase states[] = {
      {"ptrace: No such process.", DebuggerState::loaded},
      {"You can't do that without a process to debug.", DebuggerState::loaded},
      {"/x/a.out: No such file or directory.", DebuggerState::loaded},
      {"During startup program exited with code 127.", DebuggerState::loaded},
      {"Cannot find bounds of current function", DebuggerState::stopped},
      {"Previous frame inner to this frame (corrupt stack?)", DebuggerState::running},
      {"Cannot access memory at address 0x10", DebuggerState::running},
      {"Something else", DebuggerState::running},
  };
  for (const auto& c : states) {
    SCOPED_TRACE(c.msg);
    Fixture f;
    f.s.SetState(DebuggerState::running);
    f.s.targetProcessId = 12;
    f.s.ProcessGdbLine("^error,msg=\"" + EscapeCString(c.msg) + "\"");
    EXPECT_EQ(f.s.state, c.after);
    // The process ID follows the state: it drops to 0 together with the change to loaded and
    // otherwise stays 12.
    EXPECT_EQ(f.s.targetProcessId, c.after == DebuggerState::loaded ? 0 : 12);
  }
  Fixture b;
  b.s.sentBreakInsert = true;
  // With a breakpoint command under way, the error is charged to it, and the mark is cleared so
  // that a later reply is not taken for its answer.
  b.Feed({"^error,msg=\"No source file named nosuch.c.\""});
  EXPECT_TRUE(b.s.breakpointError);
  EXPECT_FALSE(b.s.sentBreakInsert);
}

TEST(RecordHandler, StreamRecords) {
  Fixture f;
  // Starts as true so that the note has something to change.
  f.s.symbols = true;
  f.Feed({"~\"Reading symbols from /x/prog...\\n\"", "~\"(No debugging symbols found in /x/prog)\\n\""});
  EXPECT_FALSE(f.s.symbols);
  EXPECT_EQ(f.host.log, "Target doesn't contain debug information!\n");
  // The note counts in either capitalisation and with or without a file name, and it is logged
  // each time it appears.
  f.Feed({"~\"(no debugging symbols found)\\n\""});
  EXPECT_EQ(f.host.log, "Target doesn't contain debug information!\nTarget doesn't contain debug information!\n");
  // The same words in a source line that GDB shows after a stop are no note.
  Fixture src;
  src.s.symbols = true;
  src.Feed({"~\"6\\t  puts(\\\"No debugging symbols found in x\\\");\\n\""});
  EXPECT_TRUE(src.s.symbols);
  EXPECT_EQ(src.host.log, "");
  Fixture w;
  // A log record that starts with "warning:" is logged without that word, which leaves the space
  // at the front of the expected text. The echoed command after it is not logged.
  w.Feed({"&\"warning: Error disabling address space randomization: Operation not permitted\\n\"",
          "&\"info target\\n\""});
  EXPECT_EQ(w.host.log, " Error disabling address space randomization: Operation not permitted\n");
}

TEST(RecordHandler, LibraryLoadedMatchesAddedProjects) {
  Fixture f;
  // Each entry has a name, the path of its target and a project file. The name is the key in
  // loadedProjectTargets, and the other two appear in the mismatch message.
  f.host.added = {{"core", "/ws/core/bin/libcore.so", "core.vpj"},
                  {"x", "/ws/x/bin/libx.so.1.2", "x.vpj"},
                  {"other", "/ws/other/bin/libother.so", "other.vpj"}};
  // The version suffix does not count in the comparison: the target libx.so.1.2 matches libx.so.1
  // here and plain libx.so below, as long as the folder is the same.
  f.Feed({"=library-loaded,id=\"/ws/x/bin/libx.so.1\",target-name=\"/ws/x/bin/libx.so.1\",host-name=\"h\""});
  EXPECT_TRUE(f.s.loadedProjectTargets["x"]);
  // Without this the entry would still be true from the first load, and the next check would pass
  // even if nothing matched.
  f.s.loadedProjectTargets.clear();
  f.Feed({"=library-loaded,target-name=\"/ws/x/bin/libx.so\""});
  EXPECT_TRUE(f.s.loadedProjectTargets["x"]);
  f.Feed({"=library-loaded,target-name=\"/lib/x86_64-linux-gnu/libc.so.6\""});
  EXPECT_TRUE(f.host.log.empty());
  // The same name in another folder is not that project's target.
  f.Feed({"=library-loaded,target-name=\"/elsewhere/libcore.so\""});
  // count is used because operator[] would insert the very entry whose absence is checked.
  EXPECT_EQ(f.s.loadedProjectTargets.count("core"), 0u);
  EXPECT_EQ(f.host.log,
            "Loaded library /elsewhere/libcore.so doesn't match the /ws/core/bin/libcore.so target of the core.vpj "
            "added project.\n");
  // This record carries the path inside a list and not as target-name, and it must lead to the
  // same match.
  f.Feed({"=shlibs-added,shlib-info=[path=\"/ws/other/bin/libother.so\"]"});
  EXPECT_TRUE(f.s.loadedProjectTargets["other"]);
}

TEST(RecordHandler, MalformedAndUnknownLinesChangeNothing) {
  Fixture f;
  f.s.SetState(DebuggerState::running);
  // Malformed records still reach the handler with whatever was parsed. In the last line exit-code
  // has no value, so the message comes out without a code, unlike the "03" case of ExitRecords.
  f.Feed({"*stopped,reason=", "^done,bkpt={", "=library-loaded,target-name=", "^error,msg", "~\"", "", "garbage",
          "*stopped,reason=\"exited\",exit-code"});
  // The only complete item was the last record's reason.
  EXPECT_EQ(f.host.log, "The program /work/prog has exited.\n");
}

// A whole recorded session replayed through the handler.
TEST(RecordHandler, RecordedSessionReplay) {
  std::ifstream in(FixturePath("session-hello.mi"));
  ASSERT_TRUE(in);
  Fixture f;
  f.s.targetFile = "/tmp/vardo-gdb-fixture/hello";
  f.s.SetState(DebuggerState::loaded);
  std::vector<std::string> stops;
  std::string line;
  int unknown = 0;
  while (std::getline(in, line)) {
    // The line is parsed here and not through Feed, so that the test can look at the record before
    // ProcessRecord gets the same one.
    MiRecord r = ParseMiLine(line);
    EXPECT_FALSE(r.malformed) << line;
    if (r.type == MiRecordType::unknown) ++unknown;
    f.s.ProcessRecord(r);
    if (r.type == MiRecordType::exec && r.cls == "stopped" && f.s.stopItem) {
      stops.push_back(f.s.stopItem->frame.func + ":" + std::to_string(f.s.stopItem->frame.line) + ":" +
                      ToString(f.s.event));
      // Cleared so that a later stopped record without a stop item, such as the exit, does not add
      // the previous stop a second time.
      f.s.stopItem.reset();
    }
  }
  EXPECT_EQ(unknown, 2);  // the program's two lines of output
  EXPECT_EQ(stops, (std::vector<std::string>{"main:13:hit", "main:14:stepEnd", "square:8:stepEnd",
                                             "main:14:functionEnd", "main:17:hit"}));
  EXPECT_EQ(f.host.log, "The program /tmp/vardo-gdb-fixture/hello has exited with exit code 03.\n");
  EXPECT_EQ(f.s.state, DebuggerState::terminated);  // the closing ^exit
}

TEST(RecordHandler, RecordedTranscriptsParse) {
  for (const char* name : {"session-hello.mi", "session-multi.mi", "session-spin.mi"}) {
    SCOPED_TRACE(name);
    std::ifstream in(FixturePath(name));
    ASSERT_TRUE(in);
    std::string line;
    int records = 0;
    while (std::getline(in, line)) {
      MiRecord r = ParseMiLine(line);
      // Lines of program output are no records, so they are neither checked nor counted.
      if (r.type == MiRecordType::unknown) continue;
      EXPECT_FALSE(r.malformed) << line;
      ++records;
    }
    // Guards against an empty or cut-off fixture, with which the loop would check nothing and
    // still pass.
    EXPECT_GT(records, 5);
  }
}

}  // namespace
}  // namespace vide::mi
