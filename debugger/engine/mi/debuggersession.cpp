#include "debugger/engine/mi/debuggersession.h"

#include <cctype>

#include "debugger/engine/mi/logtext.h"
#include "debugger/engine/mi/process.h"

namespace vide::mi {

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

DebuggerSession::DebuggerSession(DebuggerSessionHost* host) : host_(host ? host : &defaultHost_) {
  ideProcessId = Process_GetCurrentProcessId();
  gdb_.SetSink(this);
}

DebuggerSession::~DebuggerSession() {
  if (gdb_.HasProcess()) GdbExit();
  gdb_.SetSink(nullptr);
}

void DebuggerSession::Log(std::string_view text) { host_->Log(text); }
void DebuggerSession::Refresh() { host_->Refresh(); }

void DebuggerSession::SetState(DebuggerState value) {
  DebuggerState old = state;
  state = value;
  if (old != value) host_->UpdateDebugMenus();
}

bool DebuggerSession::FailInit(std::string_view message, bool unresponsive) {
  Log(message);
  // A GDB that did not answer will not answer "-gdb-exit" either.
  if (unresponsive) gdb_.Kill();
  GdbExit();
  return false;
}

bool DebuggerSession::GdbInit(const GdbInitOptions& options) {
  options_ = options;
  usingValgrind = options.useValgrind;
  SetState(DebuggerState::loaded);
  sentKill = sentBreakInsert = breakpointError = ignoreBreakpoints = false;
  targeted = modulesLoaded = needReset = false;
  killToken_ = breakInsertToken_ = evaluationToken_ = 0;
  symbols = true;
  loadedProjectTargets.clear();

  host_->ShowDebugLog();
  Log(LogText("Starting debug mode\n"));

  targetFile = options.targetFile;
  auto slash = targetFile.rfind('/');
  targetDir = slash == std::string::npos ? std::string() : targetFile.substr(0, slash);
  if (usingValgrind) targetProcessId = options.valgrindProcessId;

  // The working directory and the environment are the child's own: the
  // IDE's are never changed, so there is nothing to put back afterwards.
  std::string pathList;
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
  if (gdbProcessId == 0) return FailInit(LogText("Debugger Fatal Error: Couldn't get GDB process ID\n"));

  if (!gdb_.WaitForPrompt(options.startTimeout))
    return FailInit(LogText("Debugger Fatal Error: GDB did not answer\n"), true);

  const char* setup[] = {
      "-gdb-set verbose off",
      "-gdb-set step-mode off",
      "-gdb-set unwindonsignal on",
      "set print elements 992",
      "-gdb-set backtrace limit 100000",
  };
  for (const char* command : setup) {
    CommandReply r = GdbExecute(command, options.startTimeout);
    if (!r.answered()) return FailInit(LogText("Debugger Fatal Error: GDB did not answer\n"), true);
  }
  GdbTargetSet();
  if (!gdb_.IsOpen()) return FailInit(LogText("Debugger Fatal Error: GDB did not answer\n"), true);
  if (!options.inferiorTty.empty()) {
    // The program's input and output: its own terminal, never GDB's pipe.
    std::optional<std::string> tty = QuoteForCommand(options.inferiorTty);
    CommandReply r = tty ? GdbExecute("-inferior-tty-set " + *tty, options.startTimeout) : CommandReply{};
    if (r.status != CommandStatus::done)
      Log(LogText("Debugger Error: The program gets no terminal of its own (%s).\n",
                  {r.status == CommandStatus::error ? r.record.results.Get("msg") : std::string_view("no reply")}));
  }
  if (!usingValgrind) {
    // GDB hands this text to the shell that starts the program: every
    // argument goes in single quotes, so the shell only takes the quotes off.
    std::string args;
    bool refused = false;
    for (const auto& a : options.arguments) {
      if (HasControlCharacters(a)) refused = true;
      if (!args.empty()) args += ' ';
      args += vardo::sys::ShellQuote(a);
    }
    if (refused)
      Log(LogText("Debugger Error: The program's arguments hold a control character; they were left out.\n"));
    else
      GdbCommand(options.startTimeout, false, "-gdb-set args " + args);
  }
  return true;
}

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
  if (usingValgrind) {
    // GDB runs this line through a shell: only a plain path may go there.
    std::string vgdb = vardo::sys::FindProgramInPath("vgdb", vardo::sys::GetEnvironment("PATH").value_or(""));
    bool plain = !vgdb.empty();
    for (char c : vgdb)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-')) plain = false;
    if (!plain) vgdb = "/usr/bin/vgdb";
    GdbCommand(0, false, "target remote | " + vgdb + " --pid=" + std::to_string(targetProcessId));
  } else {
    GdbCommand(0, false, "info target");
  }
  for (const auto& dir : options_.sourceDirs) {
    if (dir.empty()) continue;
    bool isProjectFolder = false;
    for (const auto& root : options_.projectRoots)
      if (root == dir) isProjectFolder = true;
    if (isProjectFolder) continue;
    if (auto quoted = QuoteForCommand(dir)) GdbCommand(0, false, "-environment-directory " + *quoted);
  }
  targeted = true;
  return true;
}

CommandReply DebuggerSession::GdbExecute(std::string_view command, double timeOut) {
  // Note the token of a command whose reply a flag waits for.
  std::uint64_t token = gdb_.nextToken();
  if (sentKill && killToken_ == 0) killToken_ = token;
  if (sentBreakInsert && breakInsertToken_ == 0) breakInsertToken_ = token;
  if (evaluationPending && evaluationToken_ == 0) evaluationToken_ = token;
  CommandReply r = gdb_.Execute(command, timeOut);
  if (r.status == CommandStatus::refused || r.status == CommandStatus::noGdb ||
      r.status == CommandStatus::writeFailed) {
    // Nothing was sent (or nothing will answer): no reply to wait for.
    if (killToken_ == token) killToken_ = 0;
    if (breakInsertToken_ == token) breakInsertToken_ = 0;
    if (evaluationToken_ == token) evaluationToken_ = 0;
  }
  if (r.status == CommandStatus::refused)
    Log(LogText("Debugger Error: A command with a control character was not sent to GDB.\n"));
  return r;
}

bool DebuggerSession::GdbCommand(double timeOut, bool focus, std::string_view command) {
  if (!gdb_.IsOpen()) return false;
  CommandReply r = GdbExecute(command, timeOut);
  if (focus) Process_ShowWindows(targetProcessId);
  return r.answered();
}

bool DebuggerSession::GdbAbortExec(double timeOut) {
  sentKill = true;
  killToken_ = 0;
  GdbCommand(timeOut, false, "-interpreter-exec console \"kill\"");
  return true;
}

bool DebuggerSession::GdbPostAbortExec() {
  std::uint64_t token = gdb_.Post("-interpreter-exec console \"kill\"");
  if (!token) return false;
  sentKill = true;
  killToken_ = token;
  return true;
}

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

void DebuggerSession::FinishExit() {
  SetState(DebuggerState::terminated);
  needReset = false;
  host_->ResetBreakpoints();
  host_->SessionEnding();
  Log(LogText("Debugging stopped\n"));
  ResetSessionData();
  Refresh();
}

void DebuggerSession::GdbThreadExit() {
  if (state == DebuggerState::terminated || exiting_) return;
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
}

void DebuggerSession::ResetSessionData() {
  frames.clear();
  targetDir.clear();
  targetFile.clear();
  ClearBreakDisplay();
  gdbProcessId = 0;
  waitingForPID = targeted = symbols = modulesLoaded = sentKill = sentBreakInsert = false;
  interruptsSent = 0;
  exitReported = false;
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
