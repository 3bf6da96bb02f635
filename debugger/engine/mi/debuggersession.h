// The debugger's GDB session: starting GDB for the program, the command
// channel, the ways a session ends, and what each record GDB writes does
// to the session's data (the prompt, running and stopped notifications,
// replies to breakpoint, stack, thread and evaluation commands, errors,
// loaded libraries, program exits). It runs on one owner thread; GDB's
// reader thread only queues records (see GdbSession). What the IDE shows
// goes through DebuggerSessionHost, which the GUI implements and tests fake.
// The user operations and the stop handling build on this class.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/engine/mi/gdbsession.h"
#include "debugger/engine/mi/miparser.h"
#include "runtime/sys/environment.h"

namespace vide::mi {

enum class DebuggerState { none, prompt, loaded, running, stopped, terminated, error };
enum class DebuggerEvent {
  none, hit, breakEvent, signal, stepEnd, functionEnd, exit, valgrindStartPause, locationReached
};
// The events after which the stop is shown.
bool CanBeMonitored(DebuggerEvent event);
// Why the IDE itself interrupts the running program.
enum class DebuggerAction { none, internal, restart, stop, selectFrame, advance };
enum class GdbExecution { none, run, _continue, next, until, advance, step, finish };
bool SuspendInternalBreakpoints(GdbExecution execution);
enum class DebuggerEvaluationError { none, symbolNotFound, memoryCantBeRead, unknown };

const char* ToString(DebuggerState state);
const char* ToString(DebuggerEvent event);

// An added project (not the workspace's first) as the library matching needs it.
struct AddedProjectTarget {
  std::string projectName;   // the key of loadedProjectTargets
  std::string targetPath;    // full path of its built target
  std::string rootNodeName;  // its project file's name, for the log
};

// What the session needs of the IDE. Every method has a do-nothing default.
class DebuggerSessionHost {
 public:
  virtual ~DebuggerSessionHost() = default;
  // Appends a text to the Debug tab as it is.
  virtual void Log(std::string_view text) { (void)text; }
  // Shows, clears and selects the Debug tab.
  virtual void ShowDebugLog() {}
  virtual void Refresh() {}
  virtual void UpdateDebugMenus() {}
  virtual void UpdateDockedViewsLayout(bool hideDebugViews) { (void)hideDebugViews; }
  virtual void ClearCallStack() {}
  virtual void ClearThreads() {}
  virtual void AppendThreadLine(std::string_view line) { (void)line; }
  virtual void ThreadsHome() {}
  // The listed frames of a stack reply (in `frames` of the session).
  virtual void OnStackListing() {}
  // The program exited: watches lose their values.
  virtual void ResetWatches() {}
  // Every breakpoint of the session is no longer inserted.
  virtual void ResetBreakpoints() {}
  // A stop was recorded: the GUI runs its stop handling soon.
  virtual void StopPending() {}
  // The editor the session held for the active frame is released.
  virtual void ReleaseCodeEditor() {}
  virtual std::vector<AddedProjectTarget> AddedProjectTargets() { return {}; }
  // The program's own output as it wrote it (its terminal's, or a line
  // in GDB's stream that is no record when it has no terminal).
  virtual void ProgramOutput(std::string_view text) { (void)text; }
  // Hand over the program's output read so far: a line about the
  // program's end or the session's follows.
  virtual void FlushProgramOutput() {}
  // The session ends: what belongs to it alone (the program's terminal)
  // goes now, before "Debugging stopped".
  virtual void SessionEnding() {}
  // GDB's "fullname" of a frame's file as the IDE shows it; "" keeps GDB's "file".
  virtual std::string MapSourcePath(std::string_view fullname) { (void)fullname; return {}; }
  // Calls the owner's ProcessPending again once `seconds` have passed (not
  // before: a deadline checked early waits for the next wake-up): the waits
  // for GDB's start and for the replies to commands sent without waiting
  // are deadlines checked there, never a blocking wait.
  virtual void WakeAfter(double seconds) { (void)seconds; }
};

// What GDB answered to an evaluation or a memory read.
struct EvaluationReply {
  bool answer = false;  // the record answers an evaluation or a memory read
  std::optional<std::string> result;  // the value, or the bytes read as a comma-separated list
  DebuggerEvaluationError error = DebuggerEvaluationError::none;
  std::string message;  // GDB's message when it gave no value
  long long totalBytes = 0;
  std::uint64_t nextRow = 0;
};
EvaluationReply ParseEvaluationReply(const MiRecord& record);

struct GdbInitOptions {
  std::string gdbProgram = "gdb";
  std::string targetFile;   // full path of the program to debug
  std::string workingDir;   // the debug folder, else the project folder
  // The child's environment: the build environment plus the workspace's
  // variables. nullopt: the IDE's. The IDE's own is never changed.
  std::optional<vardo::sys::Environment> environment;
  // The program's arguments (the caller splits the workspace's argument
  // text). They reach the program unchanged: each is quoted for the shell
  // GDB starts the program with, so nothing in them is expanded.
  std::vector<std::string> arguments;
  std::vector<std::string> sourceDirs;     // the workspace's source folders
  std::vector<std::string> projectRoots;   // project folders: not sent as source folders
  bool useValgrind = false;                // the program runs under valgrind already
  int valgrindProcessId = 0;               // the process vgdb attaches to
  std::string inferiorTty;                 // terminal for the program's own input and output
  // For GDB's first prompt and for each set-up command's reply. The start
  // runs on records and deadlines, so a slow machine only makes it later.
  double startTimeout = 20;
};

class DebuggerSession : public MiRecordSink {
 public:
  // The host (null: one that does nothing) must outlive the session: the
  // destructor ends a running GDB and logs through it.
  explicit DebuggerSession(DebuggerSessionHost* host = nullptr);
  ~DebuggerSession() override;
  DebuggerSession(const DebuggerSession&) = delete;
  DebuggerSession& operator=(const DebuggerSession&) = delete;

  // --- starting and ending -------------------------------------------------
  // Starts GDB for the program without waiting for it: the session is in
  // `prompt` while GDB's first prompt and the replies to the set-up
  // commands come as records, each within options.startTimeout (checked by
  // CheckDeadlines). The start then ends in `loaded`, unless OnStarted takes
  // it over. False (logged, GDB ended) when GDB is missing or does not start.
  bool GdbBeginInit(const GdbInitOptions& options);
  // The same, waiting until the start has ended (tests, tools). False when
  // GDB is missing, does not start or does not answer.
  bool GdbInit(const GdbInitOptions& options);
  // The start's set-up is still on its way.
  bool starting() const { return startPhase_ != StartPhase::none; }
  // Forgets the rest of the start (the session is ending).
  void CancelStart();
  // Gives GDB the program and the source folders; once per session.
  bool GdbTargetSet();
  // Sends one command and waits for its reply, at most `timeOut` seconds
  // (0: replyLimit). True when GDB answered in time (also with an error
  // reply); false without GDB, on time-out, or for a command that holds a
  // control character (refused, not sent).
  bool GdbCommand(double timeOut, bool focus, std::string_view command);
  // The same, giving the reply. A GDB that misses the reply is declared
  // unresponsive: every later command fails at once. While the program
  // runs or an execution command waits for its reply, GDB answers nothing
  // else, so nothing is sent (status busy); a command sent without waiting
  // is answered first, and when that does not come within the limit the
  // status is busy as well (that command's own deadline decides about GDB).
  CommandReply GdbExecute(std::string_view command, double timeOut = 0);
  using ReplyHandler = std::function<void(const MiRecord& reply)>;
  // Sends a command and returns at once. Its reply is handled as a record,
  // then handed to `onReply` (which must not wait on GDB itself: it may
  // send without waiting or leave work for the owner's turn). A reply that
  // does not come within `limit` seconds (0: replyLimit) makes GDB
  // unresponsive. The token, 0 when nothing was sent.
  // `onStream` gets the stream records (console, target, log) GDB writes while
  // this is the oldest unanswered posted command: its own output.
  std::uint64_t GdbPost(std::string_view command, ReplyHandler onReply = {}, double limit = 0,
                        ReplyHandler onStream = {});
  // An execution command, sent the same way: until its reply came, and
  // while the program runs, no other command is sent.
  std::uint64_t GdbPostExecution(std::string_view command, ReplyHandler onReply = {}, double limit = 0);
  // An evaluation, sent the same way but without a limit: GDB doing what the
  // user asked (a watch calling a function of the program, a big structure
  // over a slow target) may take any time, and is no sign of a GDB that
  // hangs. Meanwhile queries are not sent (busy), and the commands posted
  // after it start their limits once it has been answered.
  std::uint64_t GdbPostEvaluation(std::string_view command, ReplyHandler onReply, ReplyHandler onStream = {});
  // The command of `token` waits for its reply.
  bool IsPosted(std::uint64_t token) const { return posted_.count(token) != 0; }
  // An evaluation waits for its reply.
  bool evaluationPosted() const;
  // The start's and the posted commands' deadlines; the owner calls it on
  // its turns (WakeAfter asks for one at each deadline).
  void CheckDeadlines();
  // GDB runs and has not missed a reply.
  bool gdbAnswers() const { return gdb_.IsOpen() && !unresponsive_; }
  bool gdbUnresponsive() const { return unresponsive_; }
  // The program runs, or an execution command was sent and not answered yet.
  bool programMoving() const { return execToken_ != 0 || state == DebuggerState::running; }
  // The longest a command waits on the owner thread for its reply (seconds).
  // A GDB that is alive answers a query at a stop within milliseconds; one
  // second leaves a wide margin for a loaded machine, and is as long as
  // the IDE may seem frozen before the user takes it for hung.
  double replyLimit = 1;
  // Kills the program; its reply leaves the session loaded.
  bool GdbAbortExec(double timeOut = 0);
  // The same without waiting: the reply comes as a record. False when
  // nothing was sent.
  bool GdbPostAbortExec();
  // Orderly end of GDB, waiting at most `timeOut` seconds for it (then
  // it is killed); the session ends in `none`.
  void GdbExit(double timeOut = 5);
  void ResetSessionData();
  void ClearBreakDisplay();
  void SetState(DebuggerState value);

  // --- records ---------------------------------------------------------------
  // Handles one line of GDB's output (the GDB window, tests).
  void ProcessGdbLine(std::string_view line);
  void ProcessRecord(const MiRecord& record);
  void HandleExit(std::optional<std::string_view> reason, std::optional<std::string_view> exitCode);
  void HandleLibraryLoaded(const MiRecord& record);

  // --- the owner thread's loop ----------------------------------------------
  // Handles the records GDB wrote meanwhile (the GUI's wake-up handler calls it).
  std::size_t ProcessPending() { return gdb_.ProcessPending(); }
  // Handles records as they come until `done` holds or the time runs out.
  bool WaitFor(const std::function<bool()>& done, double timeoutSeconds) {
    return gdb_.WaitFor(done, timeoutSeconds);
  }
  GdbSession& gdb() { return gdb_; }
  DebuggerSessionHost* host() const { return host_; }

  // The program's process id, 0 when unknown.
  int targetProcessId = 0;
  // Interruptions the IDE sent (SIGINT) whose stop has not come yet: a
  // SIGINT stop is the IDE's own only while one is in flight; otherwise
  // the program took the signal itself.
  int interruptsSent = 0;
  // The same for the SIGSTOP that interrupts a program blocking SIGINT.
  int stopsSent = 0;
  // Interruptions still on their way after another one stopped the program
  // (a blocked SIGINT the program unblocks later): their stops are the
  // IDE's too, and the program just goes on.
  int strayInterrupts = 0;
  int strayStops = 0;
  // The program's end was logged since it last started: one exit, one line.
  bool exitReported = false;
  // A child process GDB let go was logged: once a session.
  bool forkReported = false;
  // GDB is idle: its prompt came after the last execution or result record.
  bool promptSeen = false;
  bool breakpointError = false;

  bool waitingForPID = false;
  bool targeted = false;
  bool symbols = false;
  bool modulesLoaded = false;
  bool sentKill = false;
  bool sentBreakInsert = false;
  bool ignoreBreakpoints = false;
  bool signalOn = false;
  bool needReset = false;
  bool usingValgrind = false;
  int ideProcessId = 0;
  int gdbProcessId = 0;
  int activeFrameLevel = -1;
  int activeThread = 0;
  int hitThread = 0;
  int signalThread = 0;
  int frameCount = 0;
  std::string targetDir;
  std::string targetFile;
  GdbExecution gdbExecution = GdbExecution::none;
  DebuggerState state = DebuggerState::none;
  DebuggerEvent event = DebuggerEvent::none;
  DebuggerAction breakType = DebuggerAction::none;
  std::optional<GdbDataStop> stopItem;
  std::optional<GdbDataBreakpoint> bpItem;
  std::vector<Frame> frames;  // the listed frames of the current stack
  int activeFrame = -1;       // index into `frames`; -1 when none
  std::map<std::string, bool> loadedProjectTargets;

  // The pending GDB evaluation or memory read.
  bool evaluationPending = false;
  std::optional<std::string> evaluationResult;
  DebuggerEvaluationError evaluationError = DebuggerEvaluationError::none;
  std::string evaluationMessage;  // GDB's message when the evaluation failed
  long long memoryTotalBytes = 0;
  std::uint64_t memoryNextRow = 0;

 protected:
  void OnGdbEnded() override { GdbThreadExit(); }
  // GDB's output ended without an orderly exit.
  void GdbThreadExit();
  // The end of every session once GDB is gone: breakpoints reset, the log
  // line, the session's data.
  void FinishExit();
  // The start's set-up was answered (`ok`) or it failed (GDB ended, logged).
  // True when the owner takes it from here (the state stays `prompt`
  // until it has run the program); false ends the start in `loaded`.
  // Called while records are handed over: it must not wait on GDB.
  virtual bool OnStarted(bool ok) {
    (void)ok;
    return false;
  }
  // GDB missed a reply ("GDB stopped answering" was logged). Commands fail
  // at once from now on; ending the session is the owner's, on its turn.
  virtual void OnGdbUnresponsive() {}
  void DeclareUnresponsive();

 private:
  using Clock = std::chrono::steady_clock;
  enum class StartPhase { none, firstPrompt, setUp, target };
  struct Posted {
    // Runs from the moment GDB takes the command up (it answers in order),
    // never for an evaluation.
    Clock::time_point deadline = Clock::time_point::max();
    double limit = 0;
    ReplyHandler onReply;
    ReplyHandler onStream;
    bool start = false;  // a set-up command of the start
    bool evaluation = false;
  };
  // GdbPost and GdbPostEvaluation: an evaluation gets no deadline.
  std::uint64_t Post(std::string_view command, ReplyHandler onReply, double limit, ReplyHandler onStream,
                     bool evaluation);
  // The oldest posted command's limit starts when GDB takes it up.
  void StartOldestDeadline();
  void OnRecord(const MiRecord& record) override { ProcessRecord(record); }
  bool FailInit(std::string_view message, bool unresponsive = false);
  void StartSetUp();
  void AfterFile(bool fileSent);
  void FinishStart();
  void FailStart();
  void PostStart(std::string_view command, ReplyHandler onReply = {});
  bool StartCommandsPosted() const;
  // What follows "file" when the program has symbols: the target and the
  // source folders.
  std::vector<std::string> TargetCommands() const;
  void ForgetPosted();
  void Log(std::string_view text);
  void Refresh();
  void HandlePrompt();
  void HandleStopped(const MiRecord& record);
  void HandleDone(const MiRecord& record);
  void HandleError(const MiRecord& record);
  // A reply belongs to a command whose token was noted (0: any reply).
  static bool ReplyOf(const MiRecord& record, std::uint64_t token);

  DebuggerSessionHost defaultHost_;
  DebuggerSessionHost* host_;
  GdbSession gdb_;
  GdbInitOptions options_;
  bool exiting_ = false;
  // Tokens of the commands whose replies set the flags above.
  std::uint64_t killToken_ = 0;
  std::uint64_t breakInsertToken_ = 0;
  std::uint64_t evaluationToken_ = 0;
  // Commands sent without waiting, by token.
  std::map<std::uint64_t, Posted> posted_;
  std::uint64_t execToken_ = 0;
  StartPhase startPhase_ = StartPhase::none;
  Clock::time_point startDeadline_;
  bool startOk_ = false;
  bool unresponsive_ = false;
};

}  // namespace vide::mi
