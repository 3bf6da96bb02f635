/*
 * Runs one GDB process from start to end and keeps the session's state. GdbBeginInit starts GDB
 * and returns at once; the set-up then goes through StartSetUp and AfterFile to FinishStart or
 * FailStart, while GdbInit waits for that result in place. Commands either block in GdbExecute or
 * are posted, with their handlers kept by token in `posted_`. CheckDeadlines turns a missing
 * answer into a failed start or an unresponsive GDB. An ordered end goes through GdbExit and
 * FinishExit, an unexpected one through GdbThreadExit.
 */
#include "debugger/engine/mi/debuggersession.h"

#include <cctype>

#include "debugger/engine/mi/logtext.h"
#include "debugger/engine/mi/process.h"
#include "runtime/sys/shellquote.h"

namespace vide::mi {

// False for none, exit and valgrindStartPause, and for a value added later until it is listed
// here.
bool CanBeMonitored(DebuggerEvent e) {
  switch (e) {
    case DebuggerEvent::hit:
    case DebuggerEvent::breakEvent:
    case DebuggerEvent::signal:
    case DebuggerEvent::stepEnd:
    case DebuggerEvent::functionEnd:
    case DebuggerEvent::locationReached:
      return true;
    default:
      return false;
  }
}

bool SuspendInternalBreakpoints(GdbExecution e) {
  return e == GdbExecution::until || e == GdbExecution::advance || e == GdbExecution::step ||
         e == GdbExecution::finish;
}

const char* ToString(DebuggerState s) {
  switch (s) {
    case DebuggerState::none: return "none";
    case DebuggerState::prompt: return "prompt";
    case DebuggerState::loaded: return "loaded";
    case DebuggerState::running: return "running";
    case DebuggerState::stopped: return "stopped";
    case DebuggerState::terminated: return "terminated";
    case DebuggerState::error: return "error";
  }
  return "?";
}

const char* ToString(DebuggerEvent e) {
  switch (e) {
    case DebuggerEvent::none: return "none";
    case DebuggerEvent::hit: return "hit";
    case DebuggerEvent::breakEvent: return "breakEvent";
    case DebuggerEvent::signal: return "signal";
    case DebuggerEvent::stepEnd: return "stepEnd";
    case DebuggerEvent::functionEnd: return "functionEnd";
    case DebuggerEvent::exit: return "exit";
    case DebuggerEvent::valgrindStartPause: return "valgrindStartPause";
    case DebuggerEvent::locationReached: return "locationReached";
  }
  return "?";
}

// A null host is replaced by the built-in default one, which is why `host_` is used below without
// a null check.
DebuggerSession::DebuggerSession(DebuggerSessionHost* host) : host_(host ? host : &defaultHost_) {
  ideProcessId = Process_GetCurrentProcessId();
  gdb_.SetSink(this);
}

// GdbExit still calls the host, so the host must outlive the session. The sink is cleared last,
// since `gdb_` would otherwise keep a pointer to a destroyed object.
DebuggerSession::~DebuggerSession() {
  if (gdb_.HasProcess()) GdbExit();
  gdb_.SetSink(nullptr);
}

void DebuggerSession::Log(std::string_view text) { host_->Log(text); }
void DebuggerSession::Refresh() { host_->Refresh(); }

// Menus are updated after the new state is stored, and not at all when the state stays the same.
void DebuggerSession::SetState(DebuggerState value) {
  DebuggerState old = state;
  state = value;
  if (old != value) host_->UpdateDebugMenus();
}

// The result is false in every case, so a caller can log, tear the session down and report failure
// in one return statement.
bool DebuggerSession::FailInit(std::string_view message, bool unresponsive) {
  Log(message);
  // A GDB that did not answer will not answer "-gdb-exit" either. Its end
  // is this one, not a GDB lost.
  if (unresponsive) {
    // While this flag is set GdbThreadExit returns at once, so the kill is not logged as a lost
    // GDB. The GdbExit below still does the common clean-up.
    exiting_ = true;
    gdb_.Kill();
    exiting_ = false;
  }
  GdbExit();
  return false;
}

// True means that GDB was started, not that it is ready: OnStarted tells how the set-up ended. On
// false, FailInit has already reset the session.
bool DebuggerSession::GdbBeginInit(const GdbInitOptions& options) {
  options_ = options;
  usingValgrind = options.useValgrind;
  ForgetPosted();
  unresponsive_ = false;
  startPhase_ = StartPhase::none;
  startOk_ = false;
  SetState(DebuggerState::prompt);
  sentKill = sentBreakInsert = breakpointError = ignoreBreakpoints = false;
  targeted = modulesLoaded = needReset = forkReported = false;
  killToken_ = breakInsertToken_ = evaluationToken_ = 0;
  // Symbols are assumed until shown otherwise; AfterFile and GdbTargetSet read this once the
  // "file" command has been sent.
  symbols = true;
  loadedProjectTargets.clear();

  host_->ShowDebugLog();
  Log(LogText("Starting debug mode\n"));

  targetFile = options.targetFile;
  auto slash = targetFile.rfind('/');
  // "/home/u/app" gives "/home/u"; a name without a slash gives an empty directory.
  targetDir = slash == std::string::npos ? std::string() : targetFile.substr(0, slash);
  // With valgrind the process exists before GDB attaches, and TargetCommands needs its ID for
  // vgdb.
  if (usingValgrind) targetProcessId = options.valgrindProcessId;

  // The working directory and the environment are the child's own: the
  // IDE's are never changed, so there is nothing to put back afterwards.
  std::string pathList;
  // The search uses the PATH the child will get, falling back to the IDE's own when no environment
  // is given.
  if (options.environment)
    pathList = options.environment->Get("PATH").value_or("");
  else
    pathList = vardo::sys::GetEnvironment("PATH").value_or("");
  if (vardo::sys::FindProgramInPath(options.gdbProgram, pathList).empty())
    return FailInit(LogText("Debugger Fatal Error: Command %s for GDB is not available.\n", {options.gdbProgram}));

  GdbStartOptions start;
  start.program = options.gdbProgram;
  start.workingDir = options.workingDir;
  start.environment = options.environment;
  std::string error;
  if (!gdb_.Start(start, &error)) return FailInit(LogText("Debugger Fatal Error: Couldn't start GDB\n"));
  gdbProcessId = static_cast<int>(gdb_.gdbProcessId());
  // With the ID at 0, GdbExit takes its Kill branch instead of asking GDB to exit.
  if (gdbProcessId == 0) return FailInit(LogText("Debugger Fatal Error: Couldn't get GDB process ID\n"));

  // GDB's first prompt comes as a record; the set-up follows from there.
  startPhase_ = StartPhase::firstPrompt;
  // No command is posted yet in this phase, so the wait for the prompt needs a deadline apart from
  // those in `posted_`.
  startDeadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.startTimeout));
  host_->WakeAfter(options.startTimeout);
  return true;
}

// Blocking form of GdbBeginInit. It waits in slices of 0.05 s so that CheckDeadlines runs even
// when GDB sends nothing; otherwise a silent GDB would keep the loop going forever. A cancelled
// start also ends the loop, with false.
bool DebuggerSession::GdbInit(const GdbInitOptions& options) {
  if (!GdbBeginInit(options)) return false;
  while (starting()) {
    gdb_.WaitFor([this] { return !starting(); }, 0.05);
    CheckDeadlines();
  }
  return startOk_;
}

// Drops the set-up commands still waiting, so their handlers no longer run and cannot carry the
// start further. GDB keeps running, `startOk_` stays false and OnStarted is not called from here.
void DebuggerSession::CancelStart() {
  if (!starting()) return;
  startPhase_ = StartPhase::none;
  for (auto it = posted_.begin(); it != posted_.end();)
    it = it->second.start ? posted_.erase(it) : std::next(it);
}

// The mark lets CancelStart find the command and makes its timeout a failed start. Token 0 means
// nothing was posted, and indexing with it would create an entry that no reply could match.
void DebuggerSession::PostStart(std::string_view command, ReplyHandler onReply) {
  std::uint64_t token = GdbPost(command, std::move(onReply), options_.startTimeout);
  if (token) posted_[token].start = true;
}

bool DebuggerSession::StartCommandsPosted() const {
  for (const auto& [token, p] : posted_)
    if (p.start) return true;
  return false;
}

void DebuggerSession::StartSetUp() {
  startPhase_ = StartPhase::setUp;
  // GDB takes commands in order: the set-up goes at once, and only what
  // depends on an answer waits for it.
  for (const char* command : {"-gdb-set verbose off", "-gdb-set step-mode off", "-gdb-set unwindonsignal on",
                              "set print elements 992", "-gdb-set backtrace limit 100000"})
    PostStart(command);
  // A path that cannot be quoted does not stop the start: AfterFile(false) skips the target
  // commands but still sets the terminal and the arguments.
  auto file = QuoteForCommand(targetFile);
  if (!file) {
    Log(LogText("Debugger Error: The program's path holds a control character.\n"));
    AfterFile(false);
    return;
  }
  // Loading the program's symbols may take a while: its answer decides.
  PostStart("file " + *file, [this](const MiRecord&) { AfterFile(true); });
}

void DebuggerSession::AfterFile(bool fileSent) {
  startPhase_ = StartPhase::target;
  // Without symbols `targeted` stays false, so the next run sends the file again.
  if (fileSent && symbols) {
    for (const std::string& command : TargetCommands()) PostStart(command);
    targeted = true;
  }
  if (!options_.inferiorTty.empty()) {
    // The program's input and output: its own terminal, never GDB's pipe.
    if (std::optional<std::string> tty = QuoteForCommand(options_.inferiorTty))
      PostStart("-inferior-tty-set " + *tty, [this](const MiRecord& r) {
        // A refused terminal is logged and the start goes on.
        if (r.cls != "done")
          Log(LogText("Debugger Error: The program gets no terminal of its own (%s).\n", {r.results.Get("msg")}));
      });
    else
      Log(LogText("Debugger Error: The program gets no terminal of its own (%s).\n", {"its name"}));
  }
  if (!usingValgrind) {
    // GDB hands this text to the shell that starts the program: every
    // argument goes in single quotes, so the shell only takes the quotes off.
    std::string args;
    // One control character leaves out the whole argument list, since dropping a single argument
    // would shift the ones after it.
    bool refused = false;
    for (const auto& a : options_.arguments) {
      if (HasControlCharacters(a)) refused = true;
      if (!args.empty()) args += ' ';
      args += vardo::sys::ShellQuote(a);
    }
    if (refused)
      Log(LogText("Debugger Error: The program's arguments hold a control character; they were left out.\n"));
    else
      PostStart("-gdb-set args " + args);
  }
  // If none of the set-up commands is outstanding, no reply is left to carry the start on, so it
  // is finished here.
  if (!StartCommandsPosted()) FinishStart();
}

// Does nothing once the start is over or cancelled. The phase is cleared before OnStarted, so code
// called from there already sees a finished start.
void DebuggerSession::FinishStart() {
  if (!starting()) return;
  startPhase_ = StartPhase::none;
  startOk_ = true;
  // A true result from OnStarted leaves the state alone; so does a state that OnStarted has
  // already moved on from prompt.
  if (!OnStarted(true) && state == DebuggerState::prompt) SetState(DebuggerState::loaded);
}

// OnStarted(false) comes last, when GDB has been killed and the session data reset, so it must not
// count on the old session's values.
void DebuggerSession::FailStart() {
  startPhase_ = StartPhase::none;
  ForgetPosted();
  startOk_ = false;
  FailInit(LogText("Debugger Fatal Error: GDB did not answer\n"), true);
  OnStarted(false);
}

// Builds the commands that follow "file", for both the posted set-up and the blocking
// GdbTargetSet. The caller sends them in the order given.
std::vector<std::string> DebuggerSession::TargetCommands() const {
  std::vector<std::string> commands;
  if (usingValgrind) {
    // GDB runs this line through a shell: only a plain path may go there.
    std::string vgdb = vardo::sys::FindProgramInPath("vgdb", vardo::sys::GetEnvironment("PATH").value_or(""));
    bool plain = !vgdb.empty();
    // A path such as "/opt/my tools/vgdb" fails on its space and gives way to the fixed path
    // below, as does a vgdb that was not found.
    for (char c : vgdb)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-')) plain = false;
    if (!plain) vgdb = "/usr/bin/vgdb";
    commands.push_back("target remote | " + vgdb + " --pid=" + std::to_string(targetProcessId));
  } else {
    commands.push_back("info target");
  }
  for (const auto& dir : options_.sourceDirs) {
    if (dir.empty()) continue;
    bool isProjectFolder = false;
    for (const auto& root : options_.projectRoots)
      if (root == dir) isProjectFolder = true;
    // Project folders are left out of the added source directories; they are recognised by exact
    // text.
    if (isProjectFolder) continue;
    if (auto quoted = QuoteForCommand(dir)) commands.push_back("-environment-directory " + *quoted);
  }
  return commands;
}

// Blocking counterpart of the set-up's file step, with nothing to do once `targeted` is set. False
// means that the path could not be quoted; true does not promise that symbols were loaded.
bool DebuggerSession::GdbTargetSet() {
  if (targeted) return true;
  auto file = QuoteForCommand(targetFile);
  if (!file) {
    Log(LogText("Debugger Error: The program's path holds a control character.\n"));
    return false;
  }
  GdbCommand(0, false, "file " + *file);
  // Without symbols `targeted` stays false, so the next run sends the file again.
  if (!symbols) return true;
  for (const std::string& command : TargetCommands()) GdbCommand(0, false, command);
  targeted = true;
  return true;
}

// Sends one command and waits for its reply. Earlier posted commands are waited for first, each
// wait having the full limit, so a limit of 5 s can take close to 10 s. A `timeOut` of 0 or less
// means `replyLimit`.
CommandReply DebuggerSession::GdbExecute(std::string_view command, double timeOut) {
  CommandReply refused;
  if (unresponsive_) return refused;  // noGdb: it will not answer this one either
  if (!gdb_.IsOpen()) return refused;
  const double limit = timeOut > 0 ? timeOut : replyLimit;
  if (!posted_.empty() && !programMoving() && !evaluationPosted()) {
    // GDB answers in order: what was sent before comes first (an evaluation
    // may take any time: nothing waits for it in place).
    gdb_.WaitFor([this] { return posted_.empty() || unresponsive_ || !gdb_.IsOpen(); }, limit);
    if (unresponsive_ || !gdb_.IsOpen()) return refused;
  }
  // Busy means that the command was not sent: the program is moving, or a posted command, perhaps
  // an evaluation, is still unanswered.
  if (programMoving() || !posted_.empty()) {
    refused.status = CommandStatus::busy;
    return refused;
  }
  // Note the token of a command whose reply a flag waits for.
  std::uint64_t token = gdb_.nextToken();
  // The token is taken before sending because the reply may be handled inside Execute. A token
  // that is already noted is kept, so a later command does not replace it.
  if (sentKill && killToken_ == 0) killToken_ = token;
  if (sentBreakInsert && breakInsertToken_ == 0) breakInsertToken_ = token;
  if (evaluationPending && evaluationToken_ == 0) evaluationToken_ = token;
  CommandReply r = gdb_.Execute(command, limit);
  if (r.status == CommandStatus::refused || r.status == CommandStatus::noGdb ||
      r.status == CommandStatus::writeFailed) {
    // Nothing was sent (or nothing will answer): no reply to wait for.
    if (killToken_ == token) killToken_ = 0;
    if (breakInsertToken_ == token) breakInsertToken_ = 0;
    if (evaluationToken_ == token) evaluationToken_ = 0;
  }
  if (r.status == CommandStatus::refused)
    Log(LogText("Debugger Error: A command with a control character was not sent to GDB.\n"));
  // One timeout counts for the whole session: after this, commands are refused without another
  // wait.
  if (r.status == CommandStatus::timedOut) DeclareUnresponsive();
  return r;
}

std::uint64_t DebuggerSession::GdbPost(std::string_view command, ReplyHandler onReply, double limit,
                                       ReplyHandler onStream) {
  return Post(command, std::move(onReply), limit, std::move(onStream), false);
}

// The 0 passed as limit is not what removes the deadline, as Post turns it into `replyLimit`; the
// evaluation mark does, since StartOldestDeadline and CheckDeadlines pass over marked entries.
std::uint64_t DebuggerSession::GdbPostEvaluation(std::string_view command, ReplyHandler onReply,
                                                 ReplyHandler onStream) {
  return Post(command, std::move(onReply), 0, std::move(onStream), true);
}

// Returns 0 when nothing was sent, and the handlers are then dropped without being called, so
// callers must test the token.
std::uint64_t DebuggerSession::Post(std::string_view command, ReplyHandler onReply, double limit,
                                    ReplyHandler onStream, bool evaluation) {
  if (!gdbAnswers()) return 0;
  if (HasControlCharacters(command)) {
    Log(LogText("Debugger Error: A command with a control character was not sent to GDB.\n"));
    return 0;
  }
  std::uint64_t token = gdb_.Post(command);
  if (!token) return 0;
  Posted& p = posted_[token];
  p.limit = limit > 0 ? limit : replyLimit;
  p.onReply = std::move(onReply);
  p.onStream = std::move(onStream);
  p.evaluation = evaluation;
  // GDB is busy until it has answered.
  promptSeen = false;
  StartOldestDeadline();
  return token;
}

bool DebuggerSession::evaluationPosted() const {
  for (const auto& [token, p] : posted_)
    if (p.evaluation) return true;
  return false;
}

// The clock runs only for the command at the front, because GDB answers in order. A command with a
// 10 s limit behind one that takes 8 s still gets its full 10 s once it is the oldest. Behind an
// evaluation it has no deadline yet. A deadline already set is not extended.
void DebuggerSession::StartOldestDeadline() {
  if (posted_.empty()) return;
  Posted& oldest = posted_.begin()->second;
  if (oldest.evaluation || oldest.deadline != Clock::time_point::max()) return;
  oldest.deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(oldest.limit));
  host_->WakeAfter(oldest.limit);
}

// Returns 0 without sending while the program moves. Otherwise the token is kept in `execToken_`,
// as the execution command under way.
std::uint64_t DebuggerSession::GdbPostExecution(std::string_view command, ReplyHandler onReply, double limit) {
  if (programMoving()) return 0;
  std::uint64_t token = GdbPost(command, std::move(onReply), limit);
  if (token) execToken_ = token;
  return token;
}

// Must be called again and again for limits to take effect. It handles at most one expired command
// per call, because both outcomes clear `posted_` and so end the iteration over it.
void DebuggerSession::CheckDeadlines() {
  if (!gdb_.HasProcess() || unresponsive_) return;
  const Clock::time_point now = Clock::now();
  if (startPhase_ == StartPhase::firstPrompt && now >= startDeadline_) {
    FailStart();
    return;
  }
  for (const auto& [token, p] : posted_) {
    if (p.evaluation || now < p.deadline) continue;
    const bool start = p.start;
    if (start)
      FailStart();
    else
      DeclareUnresponsive();
    return;  // both forget what was posted
  }
}

// During the start this becomes a failed start, which kills GDB. Later the process is left alive
// and merely marked, and OnGdbUnresponsive decides what follows.
void DebuggerSession::DeclareUnresponsive() {
  if (unresponsive_ || !gdb_.HasProcess()) return;
  if (starting()) {
    FailStart();
    return;
  }
  // Set before the hook runs, so a command sent from there through GdbExecute is refused at once
  // instead of waiting for another timeout.
  unresponsive_ = true;
  ForgetPosted();
  Log(LogText("Debugger Fatal Error: GDB stopped answering\n"));
  OnGdbUnresponsive();
}

// Handlers are destroyed without being called, so nobody may rely on a handler to learn that its
// command was given up.
void DebuggerSession::ForgetPosted() {
  posted_.clear();
  execToken_ = 0;
}

// True when a reply came, whatever it says. The window is brought up even if the command failed.
bool DebuggerSession::GdbCommand(double timeOut, bool focus, std::string_view command) {
  if (!gdbAnswers()) return false;
  CommandReply r = GdbExecute(command, timeOut);
  if (focus) Process_ShowWindows(targetProcessId);
  return r.answered();
}

// Clearing `killToken_` makes GdbExecute note the token of this kill. The result is true whether
// or not GDB answered.
bool DebuggerSession::GdbAbortExec(double timeOut) {
  sentKill = true;
  killToken_ = 0;
  GdbCommand(timeOut, false, "-interpreter-exec console \"kill\"");
  return true;
}

// Posts directly through `gdb_`, so the kill has no entry in `posted_`: no handler, no deadline,
// and it does not hold up GdbExecute. The flag is set only after the kill was sent.
bool DebuggerSession::GdbPostAbortExec() {
  std::uint64_t token = gdb_.Post("-interpreter-exec console \"kill\"");
  if (!token) return false;
  sentKill = true;
  killToken_ = token;
  return true;
}

// Ends the session whether GDB can be asked to exit, has to be killed or is already gone;
// FinishExit runs in each case.
void DebuggerSession::GdbExit(double timeOut) {
  if (gdb_.HasProcess() && gdbProcessId) {
    exiting_ = true;
    gdb_.Exit(timeOut);
    exiting_ = false;
  } else if (gdb_.HasProcess()) {
    gdb_.Kill();
  }
  FinishExit();
}

// The host hears of the end before ResetSessionData clears the frames and paths, so it can still
// read them. The state passes through terminated and ends at none.
void DebuggerSession::FinishExit() {
  SetState(DebuggerState::terminated);
  needReset = false;
  host_->ResetBreakpoints();
  host_->SessionEnding();
  Log(LogText("Debugging stopped\n"));
  ResetSessionData();
  Refresh();
}

// Handles GDB ending on its own. An end ordered by GdbExit or FailInit is filtered out by
// `exiting_`. Unlike FinishExit it leaves the state at terminated and keeps `targetFile`.
void DebuggerSession::GdbThreadExit() {
  if (state == DebuggerState::terminated || exiting_) return;
  // Read before the phase is cleared, as the last step needs it to report a failed start.
  const bool wasStarting = starting();
  startPhase_ = StartPhase::none;
  ForgetPosted();
  SetState(DebuggerState::terminated);
  targetProcessId = 0;
  ClearBreakDisplay();
  if (gdb_.HasProcess()) {
    gdb_.Kill();  // reaps GDB and drops the pipe
    host_->SessionEnding();
    Log(LogText("Debugger Fatal Error: GDB lost\n"));
    Log(LogText("Debugging stopped\n"));
    Refresh();
    host_->UpdateDockedViewsLayout(true);
  }
  if (wasStarting) OnStarted(false);
}

// Makes the object ready for another GdbBeginInit. `symbols` goes to false here and is set back to
// true there.
void DebuggerSession::ResetSessionData() {
  startPhase_ = StartPhase::none;
  ForgetPosted();
  unresponsive_ = false;
  frames.clear();
  targetDir.clear();
  targetFile.clear();
  ClearBreakDisplay();
  gdbProcessId = 0;
  waitingForPID = targeted = symbols = modulesLoaded = sentKill = sentBreakInsert = false;
  interruptsSent = stopsSent = strayInterrupts = strayStops = 0;
  exitReported = forkReported = false;
  ignoreBreakpoints = signalOn = false;
  killToken_ = breakInsertToken_ = evaluationToken_ = 0;
  // "No active frame" is -1 everywhere (the margin marks test it).
  activeFrameLevel = -1;
  activeThread = hitThread = signalThread = 0;
  frameCount = 0;
  SetState(DebuggerState::none);
  event = DebuggerEvent::none;
  breakType = DebuggerAction::none;
  stopItem.reset();
  bpItem.reset();
  activeFrame = -1;
  host_->ReleaseCodeEditor();
  loadedProjectTargets.clear();
}

// Clears what belongs to the current stop: threads, frames, event and stop items. The session's
// state, process IDs and target stay, so GdbThreadExit can use it without a full reset.
void DebuggerSession::ClearBreakDisplay() {
  activeThread = hitThread = signalThread = 0;
  activeFrameLevel = -1;
  signalOn = false;
  frameCount = 0;
  stopItem.reset();
  event = DebuggerEvent::none;
  activeFrame = -1;
  frames.clear();
  host_->ClearCallStack();
  host_->ClearThreads();
  Refresh();
}

}  // namespace vide::mi
