// The debugger: the user's debug commands on top of the GDB session, the
// stop handling, the internal and user breakpoints, the call stack and the
// threads, valgrind runs, and GDB's evaluation and memory reads.
//
// Everything runs on one owner thread (the GUI thread in the IDE). GDB's
// reader and the valgrind threads only queue what they read and call the
// wake-up; the owner then calls ProcessPending, which hands the records
// over and handles a recorded stop once GDB is idle (the IDE's zero-delay
// stop timer). Stops are handled there only, once each.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/debuggeriface.h"
#include "debugger/engine/debuggerhost.h"
#include "debugger/engine/mi/debuggersession.h"
#include "project/debugrecords.h"
#include "debugger/engine/valgrind.h"
#include "runtime/sys/pty.h"

namespace vide {

class CompilerConfig;
class ProjectConfig;
class Workspace;

using mi::DebuggerAction;
using mi::DebuggerEvaluationError;
using mi::DebuggerEvent;
using mi::DebuggerState;
using mi::GdbExecution;

enum class DebuggerUserAction {
  none, start, resume, _break, stop, restart, selectThread, selectFrame, stepInto, stepOver, stepUntil, stepOut,
  runToCursor
};
// The user actions for which a stop at an internal breakpoint is shown.
bool BreaksOnInternalBreakpoint(DebuggerUserAction action);
const char* ToString(DebuggerUserAction action);

// The object model's records of the enumerations (registered on first use).
const vardo::com::EnumInfo& EnumInfoOf(DebuggerState);
const vardo::com::EnumInfo& EnumInfoOf(DebuggerEvent);
const vardo::com::EnumInfo& EnumInfoOf(DebuggerAction);
const vardo::com::EnumInfo& EnumInfoOf(DebuggerUserAction);
const vardo::com::EnumInfo& EnumInfoOf(GdbExecution);
const vardo::com::EnumInfo& EnumInfoOf(DebuggerEvaluationError);

// Kinds of an evaluation's outcome, as the expression evaluator uses them.
enum class EvaluationKind : int {
  noError = 16,
  symbolError = 18,
  memoryError = 20,
  unknownError = 21,
  noDebuggerError = 22,
};

// Limits of the waits the debugger makes itself (seconds). Tests under load
// may widen them. Only `reply` is ever waited out on the owner thread; the
// others are deadlines on timers while the GUI goes on.
struct DebuggerTimeouts {
  // A query's reply at a stop (stack, threads, frames, evaluations, memory,
  // breakpoints): the owner waits for it. GDB answers in milliseconds; one
  // that misses it is unresponsive and the session ends.
  double reply = 1;
  // The reply to an execution command (continue, step, finish, until, ...).
  double execution = 3;
  double run = 3;            // "-exec-run": GDB starts the program before it answers
  double gdbStart = 20;      // GDB's first prompt, and each set-up command's reply
  // The stop after an interruption: SIGINT gets `breakSignal`, then the
  // SIGSTOP no program can block gets `breakStop`, then it is given up.
  double breakSignal = 0.5;
  double breakStop = 3;
  // Stop: how long it waits in place for a GDB that answers at once
  // (so that a build right after it finds the program gone), then each
  // step of the end on timers: the interruption, the kill, GDB's exit.
  double stopMoment = 0.25;
  double stopStep = 1.5;
  double exit = 1;           // GDB's exit where the session must end before the caller goes on
  // A command the user typed in the GDB window: GDB may take long over one
  // (a symbol search). Queries meanwhile wait one reply limit for it, then
  // give up without counting it against GDB.
  double console = 30;
  // How long an evaluation's answer is waited for in place before the watch
  // shows that GDB works on it and the GUI goes on (no limit after that).
  double evaluationMoment = 0.1;
  double valgrindAttach = 30;     // valgrind getting ready for GDB
  double valgrindExitRecord = 2;  // GDB's exit record after valgrind's program ended
};

class Debugger : public mi::DebuggerSession, public DebuggerIface {
 public:
  // The host (null: one that does nothing) must outlive the debugger.
  explicit Debugger(DebuggerHost* host = nullptr);
  ~Debugger() override;

  // The open workspace (null: none). Breakpoints, source folders and the
  // program's settings come from it.
  void SetWorkspace(Workspace* workspace) { workspace_ = workspace; }
  Workspace* workspace() const { return workspace_; }
  // Called on a reader thread when GDB or valgrind queued something.
  void SetWakeUp(std::function<void()> wakeUp);
  DebuggerTimeouts timeouts;

  // ------------------------------------------------------ registered surface
  bool isActive() const override { return state == DebuggerState::running || state == DebuggerState::stopped; }
  // A session is there for the program (starting counts: a build must not
  // replace the program under a GDB that loads it).
  bool isPrepared() const {
    return state == DebuggerState::prompt || state == DebuggerState::loaded || state == DebuggerState::running ||
           state == DebuggerState::stopped;
  }
  const ProjectConfig* config() const { return prjConfig; }
  // "Debugger" with its read-only properties isActive and isPrepared.
  static const vardo::com::ClassInfo& Class();

  // ------------------------------------------------------- user operations
  // `compiler` and `config` must outlive the session (the IDE's own).
  void Start(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind);
  void Restart(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind);
  void Resume();
  void Break();
  void Stop();
  void StepInto(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind);
  void StepOver(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind,
                bool ignoreBreakpoints);
  void StepUntil(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind,
                 bool ignoreBreakpoints);
  void StepOut(bool ignoreBreakpoints);
  // Ends the session before the caller goes on (closing the workspace,
  // shutting down): Stop, then whatever has not ended is killed.
  void EndSession();
  // The session is on its way to its end (Stop was asked).
  bool ending() const { return ending_ != Ending::none; }
  // The session is starting: valgrind or GDB getting ready, or the first
  // command waiting to run once they are.
  bool starting() const { return mi::DebuggerSession::starting() || pendingInit_ || startDone_; }
  void RunToCursor(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind,
                   const std::string& absoluteFilePath, int line, bool ignoreBreakpoints, bool atSameLevel,
                   bool oldImplementation);
  void SelectThread(int threadId);
  void SelectFrame(int frameLevel);

  // --------------------------------------------------------- the owner loop
  // Hands queued GDB records and valgrind lines over, then handles a
  // recorded stop when GDB is idle. The number of items handed over.
  std::size_t ProcessPending();
  // ProcessPending as things come until `done` holds or the time runs out.
  bool WaitFor(const std::function<bool()>& done, double timeoutSeconds);
  // The stop timer's handler: the recorded stop, once GDB is idle.
  void HandleStop();
  // A stop was recorded and HandleStop has not taken it yet.
  bool stopPending() const { return stopPending_; }

  // ---------------------------------------------------- execution commands
  bool GdbExecRun();
  bool GdbExecContinue(bool focus);
  bool GdbExecNext();
  bool GdbExecStep();
  bool GdbExecFinish();
  // Without a file: "-exec-until" (the next line).
  bool GdbExecUntil(const std::string* absoluteFilePath, int line);
  // Line 0: `location` is a ready location text.
  bool GdbExecAdvance(const std::string& location, int line);
  // Interrupts the running program (SIGINT; SIGSTOP for a program that
  // blocks SIGINT, or when SIGINT did not stop it) and returns; its stop
  // comes as a record. With `internal` the stop is the IDE's own and is not
  // shown. A stop that does not come is given up with a log line. False
  // when no interruption could be sent.
  bool GdbDebugBreak(bool internal);

  // ------------------------------------------------------------ breakpoints
  bool SetBreakpoint(Breakpoint& breakpoint, bool removePath);
  void UnsetBreakpoint(Breakpoint& breakpoint);
  bool ValidateBreakpoint(Breakpoint& breakpoint);
  void BreakpointsMaintenance();
  Breakpoint* GetBreakpointById(int id, bool* isInternal = nullptr);
  void ToggleBreakpoint(const std::string& absoluteFilePath, int line);
  void DeleteBreakpoint(Breakpoint& breakpoint) override;
  void ShiftBreakpointLines(const std::string& fileName, int lineNumber, int move, bool atLineStart);
  struct CodeMarks {
    std::vector<std::pair<int, bool>> breakpoints;  // line, enabled
    bool error = false;
    int lineCursor = 0;
    int lineTopFrame = 0;
  };
  CodeMarks GetFileCodeMarks(const std::string& fileName, std::size_t max = 1024) const;

  // ------------------------------------------------- frames, stack, threads
  void GdbGetStack();
  void GdbSelectFrame(int level);
  bool ShowFrameSource(int frameLevel, bool askForLocation, bool fromCallStack);
  // Asks for a folder until it is acceptable; nullopt when the user gives up.
  std::optional<std::string> SourceDirDialog(std::string_view title, std::string_view startDir,
                                             const std::string* testFile);
  void AddSourceDir(const std::string& dir);
  bool OpenActiveFrameEditor();
  void ReleaseCodeEditor();
  bool GoToCodeLocation(std::string_view location);
  CodeMarks GetCallStackCodeMarks() const;
  const mi::Frame* activeFramePtr() const {
    return activeFrame >= 0 && activeFrame < static_cast<int>(frames.size()) ? &frames[activeFrame] : nullptr;
  }
  // The active frame is in a Vx source, where the IDE's evaluator resolves
  // watches; in any other frame (C, a system library without its source)
  // GDB evaluates them.
  bool activeFrameInVxSource() const;

  // ------------------------------------------------ evaluation, memory reads
  std::optional<std::string> GdbEvaluateExpression(std::string_view expression);
  std::optional<std::string> GdbReadMemoryString(std::uint64_t address, int wordSize, char format, int rows,
                                                 int columns);
  std::optional<std::string> GdbReadMemoryValue(std::uint64_t address, int size, char format, EvaluationKind* kind);
  std::optional<std::vector<std::uint8_t>> GdbReadMemory(std::uint64_t address, int byteCount);
  EvaluationKind EvaluationErrorKind() const;
  EvaluationKind EvaluationResultKind(const std::optional<std::string>& result) const;
  std::optional<std::string> GdbEvaluateIfStopped(std::string_view expression, EvaluationKind* kind);
  // A resolution (a watch, a condition) begins: nothing it asked waits yet.
  void BeginResolution() { resolutionWaits_ = false; }
  // The resolution met a question GDB has not answered yet, so its result
  // stands for nothing: once the answer is there the host resolves it
  // again (DebuggerHost::EvaluationAnswered), from the answers kept.
  bool resolutionWaits() const { return resolutionWaits_; }
  // GDB works on an evaluation (a watch calling a slow function): the
  // session goes on, the user's commands wait for its answer, Break
  // abandons it and Stop ends the session.
  bool evaluating() const;
  // GDB's answers kept for this stop go (the program moved, another frame
  // or thread, a command typed to GDB); a late answer is then dropped.
  void ForgetAnswers();
  // A watch evaluated by GDB alone, in the selected frame (a frame whose
  // source has no Vx parse: C code). Its value is GDB's value text or
  // GDB's message; `type` (when given) GDB's type of it. True for a value.
  bool GdbResolveWatch(Watch& watch, std::string* type = nullptr);

  // ------------------------------------------------- the program's terminal
  // The program runs on a terminal of its own while the session lasts.
  bool hasProgramTerminal() const { return terminal_ != nullptr; }
  // What the user typed for the program; the number of bytes it took.
  std::size_t WriteProgramInput(std::string_view text);
  bool SendProgramEndOfFile();

  // ----------------------------------------------------------------- data
  DebuggerUserAction userAction = DebuggerUserAction::none;
  std::optional<std::string> advanceLocation;
  std::vector<std::unique_ptr<Breakpoint>> internalBreakpoints;
  Breakpoint* entryBreakpoint = nullptr;
  Breakpoint* mainBreakpoint = nullptr;
  Breakpoint* winMainBreakpoint = nullptr;
  Breakpoint* modulesLoadedBreakpoint = nullptr;
  Breakpoint* moduleLoadBreakpoint = nullptr;
  const CompilerConfig* currentCompiler = nullptr;
  const ProjectConfig* prjConfig = nullptr;
  int bitDepth = 0;
  // The file of the editor held for the active frame; "" when none.
  std::string codeEditorFile;
  // The stop last shown (the stop handling takes `stopItem`); its frame
  // gives the top-frame mark while another frame is selected.
  std::optional<mi::GdbDataStop> shownStop;
  // GDB's program; "" picks it from the compiler's platform ("gdb").
  std::string gdbProgram;
  // The valgrind run of the session, when there is one.
  std::unique_ptr<ValgrindRunner> valgrind;

 private:
  // The session's view of the IDE: everything goes on to the debugger's
  // host, except what the debugger does itself (the stack listing, the
  // breakpoints' reset, the held editor, the pending stop).
  class SessionHost : public DebuggerHost {
   public:
    explicit SessionHost(Debugger& d) : d_(d) {}
    void Log(std::string_view text) override { d_.host_->Log(text); }
    void ShowDebugLog() override {
      if (!d_.debugLogShown_) d_.host_->ShowDebugLog();
    }
    void Refresh() override { d_.host_->Refresh(); }
    void UpdateDebugMenus() override { d_.host_->UpdateDebugMenus(); }
    void UpdateDockedViewsLayout(bool hide) override { d_.host_->UpdateDockedViewsLayout(hide); }
    void ClearCallStack() override { d_.host_->ClearCallStack(); }
    void ClearThreads() override { d_.host_->ClearThreads(); }
    void AppendThreadLine(std::string_view line) override { d_.host_->AppendThreadLine(line); }
    void ThreadsHome() override { d_.host_->ThreadsHome(); }
    void OnStackListing() override { d_.ListStack(); }
    void ResetWatches() override { d_.host_->ResetWatches(); }
    void ResetBreakpoints() override { d_.ResetAllBreakpoints(); }
    void StopPending() override;
    void ReleaseCodeEditor() override { d_.ReleaseCodeEditor(); }
    std::vector<mi::AddedProjectTarget> AddedProjectTargets() override { return d_.AddedProjectTargetsOf(); }
    void ProgramOutput(std::string_view text) override { d_.host_->ProgramOutput(text); }
    void FlushProgramOutput() override { d_.FlushTerminal(); }
    void SessionEnding() override { d_.CloseTerminal(); }
    std::string MapSourcePath(std::string_view full) override { return d_.host_->MapSourcePath(full); }
    void WakeAfter(double seconds) override { d_.host_->WakeAfter(seconds); }

   private:
    Debugger& d_;
  };

  using Clock = std::chrono::steady_clock;
  // The steps of an ending session: the stop after the interruption, the
  // kill's reply, GDB's end.
  enum class Ending { none, interrupting, killing, exiting };

  void OnGdbEnded() override;
  bool OnStarted(bool ok) override;
  void OnGdbUnresponsive() override;
  // What waits for the end of the records' hand-over: the first command
  // once the start is done, and work a reply left (nothing that waits on
  // GDB runs while records are handed over).
  void RunDeferred();
  void Defer(std::function<void()> work);
  // The user's command once the session is loaded; kept while it starts.
  void WhenLoaded(mi::DebuggerState state, std::function<void()> command);
  void StartGdbAfterValgrind();
  // The deadlines: a Break's stop, the end's steps, valgrind's exit line.
  void Tick();
  Clock::time_point After(double seconds);
  // SIGINT to the program, SIGSTOP when it blocks SIGINT or with `halt`;
  // false (and the session loaded) when it is gone.
  bool Interrupt(bool halt = false);
  // The work runs at the next stop, which an internal interruption asks
  // for; the program then goes on.
  void AfterInterrupt(std::function<void()> work);
  // A command for GDB outside the user's own: `now` while the program is
  // loaded or stopped; `later` (none: dropped) once GDB has answered the
  // evaluation it works on, or at the stop an interruption brings.
  void WhenGdbFree(const std::function<void()>& now, std::function<void()> later);
  void BreakNotStopped();
  // The next step of the end from where the session is.
  void ContinueEnding();
  void BeginExit();
  void ForceEnd();
  void FinishEnd();
  // The program itself, when it is GDB's (or valgrind's) child.
  void KillProgram();
  // Sends an execution command without waiting; GDB's refusal goes to
  // `onError` (by default it is shown). False when nothing was sent.
  bool SendExecution(std::string_view command, double limit, bool focus, ReplyHandler onError = {});
  // The program may be sent on: GDB answers and nothing runs already.
  bool CanExecute() const { return gdbAnswers() && !programMoving(); }
  std::optional<std::string> Evaluate(const std::string& command, const char* failure, bool console = false);
  void EvaluationAnswered();
  // While GDB works on an evaluation, a command of the user runs once it
  // has answered (GDB answers nothing else meanwhile); false when GDB is free.
  bool AfterEvaluation(std::function<void()> command);
  void AbandonEvaluation();
  // The first signal of an interruption and its deadline (Tick goes on).
  bool BeginInterruption();
  // A hang-up or continue the program's terminal sent it.
  bool TerminalSignal(const mi::GdbDataStop& stop);
  // Keeps GDB from passing the stop's signal on when the IDE caused it.
  void HoldSignal(const std::optional<mi::GdbDataStop>& stop);
  void ShowExecutionError(const mi::MiRecord& reply);
  void OpenTerminal();
  void CloseTerminal();
  void FlushTerminal();
  bool TakeProgramOutput();
  std::string GdbTypeOf(const std::string& expression);

  mi::DebuggerState StartSession(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                                 bool useValgrind, bool restart, bool ignoreBreakpoints);
  bool GdbInit(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind);
  bool StartValgrind(mi::GdbInitOptions& options);
  void ProcessValgrindItems();
  void GdbExecCommon();
  void ShowStop();
  void BreakpointDecision(const mi::GdbDataStop& stop);
  // nullopt while the condition's evaluation waits for GDB.
  std::optional<bool> BreakpointHit(const mi::GdbDataStop& stop, Breakpoint* internal, Breakpoint* user);
  std::optional<bool> ConditionMet(Breakpoint& user, const mi::GdbDataStop& stop);
  bool HoldEditorFor(const mi::Frame* frame);
  // Until/advance: the project-relative path first; when GDB refuses it,
  // the file name.
  bool SendTwoTries(const std::string& command, const std::string& firstLocation, const std::string& secondLocation);
  bool InsertBreakpoint(Breakpoint& breakpoint);
  void DisableOtherLocations(Breakpoint& breakpoint);
  bool PrepareModulesLoadedBreakpoint(Breakpoint& breakpoint);
  bool PrepareModuleLoadBreakpoint(Breakpoint& breakpoint);
  void ResetAllBreakpoints();
  void ListStack();
  std::vector<mi::AddedProjectTarget> AddedProjectTargetsOf();
  std::string RelativePathOf(const std::string& absoluteFilePath, Project** owner) const;
  std::string ObjectFileExt() const;
  void LogLine(std::string_view text) { host_->Log(text); }

  DebuggerHost defaultHost_;
  DebuggerHost* host_;
  SessionHost sessionHost_;
  Workspace* workspace_ = nullptr;
  bool stopPending_ = false;
  // The Debug tab was cleared for this start already (valgrind's lines may
  // be in it): the session's start must not clear it again.
  bool debugLogShown_ = false;
  bool inStopHandling_ = false;
  std::size_t listedFrames_ = 0;  // frames of the current stack already listed
  std::function<void()> wakeUp_;

  Ending ending_ = Ending::none;
  Clock::time_point endDeadline_;
  bool endDue_ = false;  // GDB ended while the session was ending
  std::optional<Clock::time_point> breakDeadline_;
  int breakAttempts_ = 0;
  std::vector<std::function<void()>> afterInterrupt_;
  std::optional<Clock::time_point> valgrindExitDeadline_;
  // GDB's start once valgrind is ready for it.
  std::optional<mi::GdbInitOptions> pendingInit_;
  Clock::time_point valgrindReadyDeadline_;
  std::function<void()> pendingStart_;
  bool startDone_ = false;
  bool unresponsiveEnd_ = false;
  std::vector<std::function<void()>> deferred_;

  // GDB's answers to the evaluations of this stop, by command.
  std::map<std::string, mi::EvaluationReply> answers_;
  std::uint64_t answersEpoch_ = 0;
  std::uint64_t askedToken_ = 0;        // the evaluation GDB works on
  std::uint64_t answeredInPlace_ = 0;   // the one waited for in place now
  bool resolutionWaits_ = false;
  bool interruptingEvaluation_ = false;
  std::vector<std::function<void()>> afterEvaluation_;
  // A breakpoint's stop whose condition waits for GDB's answer.
  std::optional<mi::GdbDataStop> pendingDecision_;
  // The signal GDB is told not to pass, until the next stop.
  std::string heldSignal_;
  // Source files the user could not provide: asked for once a session.
  std::set<std::string> unfoundSources_;

  std::unique_ptr<vardo::sys::PseudoTerminal> terminal_;
  std::mutex outputMutex_;  // the reader thread queues, the owner takes
  std::string programOutput_;
  std::size_t outputHead_ = 0;  // what of programOutput_ was shown already
  std::function<void()> outputWakeUp_;
};

}  // namespace vide
