#include "debugger/engine/debugger.h"

#include <signal.h>

#include <chrono>

#include "buildsystem/driver/buildenv.h"
#include "buildsystem/driver/makecommand.h"
#include "buildsystem/driver/projectbuild.h"
#include "debugger/engine/mi/logtext.h"
#include "debugger/engine/mi/process.h"
#include "project/workspace.h"
#include "runtime/sys/path.h"
#include "runtime/sys/thread.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;
using mi::LogText;

bool BreaksOnInternalBreakpoint(DebuggerUserAction a) {
  return a == DebuggerUserAction::stepInto || a == DebuggerUserAction::stepOver ||
         a == DebuggerUserAction::stepUntil;
}

const char* ToString(DebuggerUserAction a) {
  static const char* const names[] = {"none",         "start",      "resume",   "_break", "stop",
                                      "restart",      "selectThread", "selectFrame", "stepInto", "stepOver",
                                      "stepUntil",    "stepOut",    "runToCursor"};
  auto i = static_cast<std::size_t>(a);
  return i < std::size(names) ? names[i] : "?";
}

namespace {

std::unique_ptr<Breakpoint> MakeInternal(BreakpointType type, const char* function, bool enabled) {
  auto b = std::make_unique<Breakpoint>();
  b->type = type;
  if (function) b->function = function;
  b->enabled = enabled;
  b->level = -1;
  return b;
}

// The target folders of the projects after the main one, for the program's
// PATH and LD_LIBRARY_PATH.
class OtherTargets : public BuildEnvironmentSource {
 public:
  explicit OtherTargets(const Workspace* ws) : ws_(ws) {}
  std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig& compiler, int bitDepth) const override {
    std::vector<std::string> dirs;
    if (!ws_) return dirs;
    for (std::size_t i = 1; i < ws_->projects.size(); ++i) {
      const Project& p = *ws_->projects[i];
      auto dir = p.GetTargetDirExpression(&compiler, p.config(), bitDepth);
      if (dir && !dir->dir().empty()) dirs.push_back(sys::PathCatSlash(p.projectDir(), dir->dir()));
    }
    return dirs;
  }

 private:
  const Workspace* ws_;
};

std::string JoinUnderProject(const std::string& projectDir, const std::string& dir) {
  if (dir.empty()) return projectDir;
  if (dir.front() == '/') return dir;
  return sys::PathCatSlash(projectDir, dir);
}

}  // namespace

void Debugger::SessionHost::StopPending() {
  d_.ForgetAnswers();
  d_.stopPending_ = true;
  d_.host_->StopPending();
}

Debugger::Debugger(DebuggerHost* host)
    : mi::DebuggerSession(&sessionHost_), host_(host ? host : &defaultHost_), sessionHost_(*this) {
  internalBreakpoints.push_back(MakeInternal(BreakpointType::internalEntry, nullptr, false));
  entryBreakpoint = internalBreakpoints.back().get();
  internalBreakpoints.push_back(MakeInternal(BreakpointType::internalMain, "main", true));
  mainBreakpoint = internalBreakpoints.back().get();
  internalBreakpoints.push_back(MakeInternal(BreakpointType::internalWinMain, "WinMain", true));
  winMainBreakpoint = internalBreakpoints.back().get();
  internalBreakpoints.push_back(MakeInternal(BreakpointType::internalModulesLoaded, nullptr, true));
  modulesLoadedBreakpoint = internalBreakpoints.back().get();
  internalBreakpoints.push_back(MakeInternal(BreakpointType::internalModuleLoad, "InternalModuleLoadBreakpoint", true));
  moduleLoadBreakpoint = internalBreakpoints.back().get();
}

Debugger::~Debugger() {
  // The session's own destructor would reach the host adapter after it is
  // gone: end everything while the debugger is whole.
  if (gdb().HasProcess()) EndSession();
  valgrind.reset();
  CloseTerminal();
  gdb().SetWakeUp({});
}

void Debugger::SetWakeUp(std::function<void()> wakeUp) {
  wakeUp_ = wakeUp;
  {
    std::lock_guard lock(outputMutex_);
    outputWakeUp_ = wakeUp;
  }
  gdb().SetWakeUp(wakeUp);
  if (valgrind) valgrind->SetWakeUp(std::move(wakeUp));
}

Debugger::Clock::time_point Debugger::After(double seconds) {
  host_->WakeAfter(seconds);
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

std::string Debugger::ObjectFileExt() const {
  return currentCompiler ? currentCompiler->objectFileExt() : std::string("o");
}

std::string Debugger::RelativePathOf(const std::string& absoluteFilePath, Project** owner) const {
  if (owner) *owner = nullptr;
  if (!workspace_) return absoluteFilePath;
  std::string rel = workspace_->GetRelativePath(absoluteFilePath, owner, ObjectFileExt());
  return rel.empty() ? absoluteFilePath : rel;
}

// ------------------------------------------------------------ owner loop

std::size_t Debugger::ProcessPending() {
  std::size_t n = mi::DebuggerSession::ProcessPending();
  if (!inStopHandling_) RunDeferred();
  if (TakeProgramOutput()) ++n;
  if (valgrind && valgrind->HasPending()) {
    ++n;
    ProcessValgrindItems();
  }
  if (stopPending_ && promptSeen && !inStopHandling_) HandleStop();
  if (!inStopHandling_) Tick();
  return n;
}

void Debugger::Tick() {
  const Clock::time_point now = Clock::now();
  if (ending_ == Ending::none) CheckDeadlines();
  if (unresponsiveEnd_) {
    // Nothing is asked of a GDB that stopped answering: it goes, with the program.
    unresponsiveEnd_ = false;
    ForceEnd();
    return;
  }
  if (endDue_ || (ending_ != Ending::none && !gdb().IsOpen())) {
    FinishEnd();
    return;
  }
  if (pendingInit_ && valgrind) {
    if (valgrind->vgdbReady()) {
      StartGdbAfterValgrind();
    } else if (valgrind->ended() || now >= valgrindReadyDeadline_) {
      LogLine(LogText("Debugger Fatal Error: Valgrind did not get ready for GDB\n"));
      pendingInit_.reset();
      pendingStart_ = {};
      debugLogShown_ = false;
      mi::DebuggerSession::GdbExit(timeouts.exit);
      valgrind.reset();
    }
    return;
  }
  switch (ending_) {
    case Ending::none:
      break;
    case Ending::interrupting:
      // The program ended meanwhile, or its stop did not come in time.
      if (state == DebuggerState::loaded || now >= endDeadline_) BeginExit();
      return;
    case Ending::killing:
      if (!sentKill || state == DebuggerState::loaded || now >= endDeadline_) BeginExit();
      return;
    case Ending::exiting:
      if (now >= endDeadline_) ForceEnd();
      return;
  }
  if (breakDeadline_ && now >= *breakDeadline_) {
    breakDeadline_.reset();
    if ((state == DebuggerState::running && targetProcessId) || (interruptingEvaluation_ && evaluating())) {
      // SIGINT did not stop it: the program blocks it, or it came while GDB
      // itself handled a trap (the dynamic loader's start-up) and was
      // swallowed. SIGSTOP cannot be blocked (under valgrind SIGINT again).
      if (++breakAttempts_ < 2 && Interrupt(true))
        breakDeadline_ = After(timeouts.breakStop);
      else
        BreakNotStopped();
    }
  }
  if (valgrindExitDeadline_ && now >= *valgrindExitDeadline_) {
    valgrindExitDeadline_.reset();
    // GDB did not tell of the end that valgrind saw: it is logged plainly.
    if (!exitReported && (state == DebuggerState::running || state == DebuggerState::stopped))
      HandleExit(std::nullopt, std::nullopt);
  }
}

void Debugger::BreakNotStopped() {
  LogLine(LogText("Debugger Error: The program did not stop\n"));
  interruptsSent = stopsSent = 0;
  afterInterrupt_.clear();
  breakAttempts_ = 0;
  interruptingEvaluation_ = false;
  if (breakType == DebuggerAction::restart) {
    // The restart needs the program stopped: it starts over instead.
    breakType = DebuggerAction::none;
    const CompilerConfig* compiler = currentCompiler;
    const ProjectConfig* config = prjConfig;
    int depth = bitDepth;
    bool vg = usingValgrind;
    ForceEnd();
    Start(compiler, config, depth, vg);
    return;
  }
  if (breakType == DebuggerAction::internal) breakType = DebuggerAction::none;
}

bool Debugger::OnStarted(bool ok) {
  if (!ok) {
    pendingStart_ = {};
    valgrind.reset();
    return false;
  }
  // Records are being handed over: the first command runs after them.
  startDone_ = true;
  host_->WakeAfter(0);
  return true;
}

void Debugger::OnGdbUnresponsive() {
  unresponsiveEnd_ = true;
  host_->WakeAfter(0);
}

void Debugger::Defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
  host_->WakeAfter(0);
}

void Debugger::RunDeferred() {
  if (startDone_) {
    startDone_ = false;
    std::function<void()> command = std::move(pendingStart_);
    pendingStart_ = {};
    if (ending_ == Ending::none && command) command();
    if (state == DebuggerState::prompt && !programMoving()) SetState(DebuggerState::loaded);
  }
  if (deferred_.empty()) return;
  std::vector<std::function<void()>> works = std::move(deferred_);
  deferred_.clear();
  for (auto& work : works)
    if (ending_ == Ending::none && gdbAnswers()) work();
}

void Debugger::WhenLoaded(DebuggerState s, std::function<void()> command) {
  if (s == DebuggerState::loaded)
    command();
  else if (s == DebuggerState::prompt && (mi::DebuggerSession::starting() || pendingInit_))
    pendingStart_ = std::move(command);  // the latest wins
}

void Debugger::OnGdbEnded() {
  if (ending_ == Ending::none) {
    GdbThreadExit();
    return;
  }
  // The end that Stop asked for; it is finished on the owner's next turn.
  endDue_ = true;
  host_->WakeAfter(0);
}

bool Debugger::WaitFor(const std::function<bool()>& done, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (true) {
    ProcessPending();
    if (done()) return true;
    double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    bool more = mi::DebuggerSession::WaitFor(
        [&] { return done() || (stopPending_ && promptSeen) || (valgrind && valgrind->HasPending()); },
        std::min(left, 0.1));
    if (!more && !gdb().IsOpen()) sys::Sleep(0.01);  // nothing feeds the wait: poll
  }
}

// ---------------------------------------------------------- user operations

void Debugger::Start(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind) {
  userAction = DebuggerUserAction::start;
  WhenLoaded(StartSession(compiler, config, depth, useValgrind, true, false), [this] { GdbExecRun(); });
}

void Debugger::Restart(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind) {
  if (AfterEvaluation([=, this] { Restart(compiler, config, depth, useValgrind); })) return;
  userAction = DebuggerUserAction::restart;
  WhenLoaded(StartSession(compiler, config, depth, useValgrind, true, false), [this] { GdbExecRun(); });
}

void Debugger::Resume() {
  if (AfterEvaluation([this] { Resume(); })) return;
  userAction = DebuggerUserAction::resume;
  GdbExecContinue(true);
}

void Debugger::Break() {
  userAction = DebuggerUserAction::_break;
  if (ending_ != Ending::none) return;
  if (state == DebuggerState::stopped && evaluating())
    AbandonEvaluation();  // the watch's call into the program ends with GDB's message
  else if (state == DebuggerState::running && targetProcessId)
    GdbDebugBreak(false);
}

void Debugger::Stop() {
  userAction = DebuggerUserAction::stop;
  if (ending_ != Ending::none || pendingInit_ || (gdbUnresponsive() && gdb().HasProcess())) {
    // Asked again while the end is on its way, before GDB runs, or of a
    // GDB that stopped answering: it ends now.
    ForceEnd();
    return;
  }
  if (state != DebuggerState::prompt && state != DebuggerState::loaded && state != DebuggerState::running &&
      state != DebuggerState::stopped && !(state == DebuggerState::terminated && gdb().HasProcess()))
    return;
  CancelStart();
  pendingStart_ = {};
  startDone_ = false;
  breakDeadline_.reset();
  breakAttempts_ = 0;
  afterInterrupt_.clear();
  afterEvaluation_.clear();
  pendingDecision_.reset();
  ContinueEnding();
  // A GDB that answers at once ends the session in a moment, and whoever
  // called (a build that replaces the program) finds it ended. Otherwise
  // the end goes on by timers while the GUI goes on.
  if (ending_ != Ending::none) WaitFor([this] { return ending_ == Ending::none; }, timeouts.stopMoment);
}

void Debugger::EndSession() {
  if (ending_ == Ending::none) Stop();
  if (ending_ != Ending::none) ForceEnd();
}

void Debugger::ContinueEnding() {
  if (state == DebuggerState::running && targetProcessId) {
    // Interrupt first: a stopped program is killed by GDB itself.
    breakType = DebuggerAction::stop;
    if (Interrupt()) {
      ending_ = Ending::interrupting;
      endDeadline_ = After(timeouts.stopStep);
      return;
    }
  }
  // A function a watch called is abandoned first: GDB answers the kill after it.
  if (state == DebuggerState::stopped && evaluating() && targetProcessId) Interrupt();
  if (state == DebuggerState::stopped && GdbPostAbortExec()) {
    host_->UpdateDockedViewsLayout(true);
    ending_ = Ending::killing;
    endDeadline_ = After(timeouts.stopStep);
    return;
  }
  BeginExit();
}

void Debugger::BeginExit() {
  if (state == DebuggerState::running || state == DebuggerState::stopped) KillProgram();
  ending_ = Ending::exiting;
  if (!gdb().WriteRaw("-gdb-exit\n")) {
    ForceEnd();
    return;
  }
  endDeadline_ = After(timeouts.stopStep);
}

void Debugger::ForceEnd() {
  KillProgram();
  ending_ = Ending::exiting;  // GDB's end, whenever it is seen, finishes nothing twice
  gdb().Kill(std::chrono::milliseconds(0));
  FinishEnd();
}

void Debugger::FinishEnd() {
  endDue_ = false;
  ending_ = Ending::none;
  unresponsiveEnd_ = false;
  pendingInit_.reset();
  pendingStart_ = {};
  startDone_ = false;
  deferred_.clear();
  breakDeadline_.reset();
  breakAttempts_ = 0;
  afterInterrupt_.clear();
  valgrindExitDeadline_.reset();
  ForgetAnswers();
  askedToken_ = 0;
  interruptingEvaluation_ = false;
  afterEvaluation_.clear();
  pendingDecision_.reset();
  heldSignal_.clear();
  if (gdb().HasProcess()) gdb().Kill(std::chrono::milliseconds(0));
  FinishExit();
  valgrind.reset();
}

void Debugger::KillProgram() {
  if (usingValgrind && valgrind) {
    valgrind->Stop();
    return;
  }
  const int pid = targetProcessId;
  // Only a process of this session: GDB's child (or GDB itself standing for it).
  if (pid > 0 && gdbProcessId > 0 && (pid == gdbProcessId || mi::Process_IsChildOf(pid, gdbProcessId)))
    kill(pid, SIGKILL);
}

bool Debugger::Interrupt(bool halt) {
  // A program that blocks SIGINT in every thread (sigwait, signalfd) only
  // stops for SIGSTOP. Under valgrind the program is valgrind's process,
  // which SIGSTOP would freeze, GDB's server with it.
  const bool stop = !usingValgrind && (halt || mi::Process_KeepsSignalFromDebugger(targetProcessId, SIGINT));
  if (!(stop ? mi::Process_Halt(targetProcessId) : mi::Process_Break(targetProcessId))) {
    SetState(DebuggerState::loaded);
    targetProcessId = 0;
    return false;
  }
  ++(stop ? stopsSent : interruptsSent);
  return true;
}

bool Debugger::BeginInterruption() {
  const int halts = stopsSent;
  if (!Interrupt()) return false;
  breakAttempts_ = 0;
  // SIGINT gets a moment before the signal that no program can block.
  breakDeadline_ = After(stopsSent > halts || usingValgrind ? timeouts.breakStop : timeouts.breakSignal);
  return true;
}

void Debugger::AfterInterrupt(std::function<void()> work) {
  afterInterrupt_.push_back(std::move(work));
  if (breakDeadline_) return;  // an interruption is on its way already
  if (breakType == DebuggerAction::none) breakType = DebuggerAction::internal;
  if (!BeginInterruption()) afterInterrupt_.clear();
}

void Debugger::WhenGdbFree(const std::function<void()>& now, std::function<void()> later) {
  if (evaluating()) {
    if (later) AfterEvaluation(std::move(later));
  } else if (state == DebuggerState::loaded || state == DebuggerState::stopped) {
    now();
  } else if (state == DebuggerState::running && targetProcessId) {
    if (later) AfterInterrupt(std::move(later));
  }
}

void Debugger::StepInto(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind) {
  if (AfterEvaluation([=, this] { StepInto(compiler, config, depth, useValgrind); })) return;
  userAction = DebuggerUserAction::stepInto;
  DebuggerState s = StartSession(compiler, config, depth, useValgrind, false, false);
  if (s == DebuggerState::stopped)
    GdbExecStep();
  else
    WhenLoaded(s, [this] { GdbExecRun(); });
}

void Debugger::StepOver(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind,
                        bool ignore) {
  if (AfterEvaluation([=, this] { StepOver(compiler, config, depth, useValgrind, ignore); })) return;
  userAction = DebuggerUserAction::stepOver;
  DebuggerState s = StartSession(compiler, config, depth, useValgrind, false, ignore);
  if (s == DebuggerState::stopped)
    GdbExecNext();
  else
    WhenLoaded(s, [this] { GdbExecRun(); });
}

void Debugger::StepUntil(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind,
                         bool ignore) {
  if (AfterEvaluation([=, this] { StepUntil(compiler, config, depth, useValgrind, ignore); })) return;
  userAction = DebuggerUserAction::stepUntil;
  DebuggerState s = StartSession(compiler, config, depth, useValgrind, false, ignore);
  if (s == DebuggerState::stopped)
    GdbExecUntil(nullptr, 0);
  else
    WhenLoaded(s, [this] { GdbExecRun(); });
}

void Debugger::StepOut(bool ignore) {
  if (AfterEvaluation([=, this] { StepOut(ignore); })) return;
  userAction = DebuggerUserAction::stepOut;
  if (state != DebuggerState::stopped) return;
  ignoreBreakpoints = ignore;
  if (frameCount < 2)
    GdbExecContinue(true);
  else
    GdbExecFinish();
}

void Debugger::RunToCursor(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind,
                           const std::string& absoluteFilePath, int line, bool ignore, bool atSameLevel,
                           bool oldImplementation) {
  if (AfterEvaluation([=, this] {
        RunToCursor(compiler, config, depth, useValgrind, absoluteFilePath, line, ignore, atSameLevel,
                    oldImplementation);
      }))
    return;
  userAction = DebuggerUserAction::runToCursor;
  DebuggerState s = StartSession(compiler, config, depth, useValgrind, false, ignore);
  if (s == DebuggerState::loaded || s == DebuggerState::prompt) {
    WhenLoaded(s, [this, location = RelativePathOf(absoluteFilePath, nullptr) + ":" + std::to_string(line)] {
      breakType = DebuggerAction::advance;
      advanceLocation = location;
      GdbExecRun();
    });
  } else if (s == DebuggerState::stopped) {
    if (oldImplementation)
      GdbExecContinue(true);
    else if (atSameLevel)
      GdbExecUntil(&absoluteFilePath, line);
    else
      GdbExecAdvance(absoluteFilePath, line);
  }
}

void Debugger::SelectThread(int threadId) {
  if (AfterEvaluation([=, this] { SelectThread(threadId); })) return;
  userAction = DebuggerUserAction::selectThread;
  if (state != DebuggerState::stopped) return;
  if (threadId != activeThread) {
    activeFrameLevel = -1;
    host_->ClearCallStack();
    ForgetAnswers();
    GdbCommand(0, false, "-thread-select " + std::to_string(threadId));
    activeThread = threadId;
    GdbGetStack();
    GdbSelectFrame(activeFrameLevel);
    ShowFrameSource(activeFrameLevel, true, false);
    host_->EvaluateWatches();
    host_->Refresh();
  }
  host_->ShowCallStackView();
}

void Debugger::SelectFrame(int frameLevel) {
  if (AfterEvaluation([=, this] { SelectFrame(frameLevel); })) return;
  userAction = DebuggerUserAction::selectFrame;
  if (state != DebuggerState::stopped || frameLevel == activeFrameLevel) return;
  GdbSelectFrame(frameLevel);
  host_->EvaluateWatches();
  host_->Refresh();
}

// ------------------------------------------------------------ the session

DebuggerState Debugger::StartSession(const CompilerConfig* compiler, const ProjectConfig* config, int depth,
                                     bool useValgrind, bool restart, bool ignore) {
  if (restart) {
    if (state == DebuggerState::running) {
      if (targetProcessId) {
        breakType = DebuggerAction::restart;
        GdbDebugBreak(false);
        return DebuggerState::none;  // the stop handling restarts
      }
      ignoreBreakpoints = ignore;
      return DebuggerState::running;
    }
    if (state == DebuggerState::stopped) GdbAbortExec();
  }
  if (ending_ != Ending::none) ForceEnd();  // a Stop on its way: the new session starts clean
  if (state == DebuggerState::prompt) {
    ignoreBreakpoints = ignore;
    return state;  // starting: the command runs once the session is loaded
  }
  if (needReset && state == DebuggerState::loaded) {
    mi::DebuggerSession::GdbExit(timeouts.exit);
    valgrind.reset();
  }
  if (state == DebuggerState::terminated && gdb().HasProcess()) gdb().Kill(std::chrono::milliseconds(0));
  if (state == DebuggerState::none || state == DebuggerState::terminated) {
    for (auto& b : internalBreakpoints) b->hits = b->breaks = 0;
    if (workspace_)
      for (auto& b : workspace_->breakpoints) b->hits = b->breaks = 0;
    if (state == DebuggerState::terminated) ResetSessionData();
    valgrind.reset();
    if (!GdbInit(compiler, config, depth, useValgrind)) {
      valgrind.reset();
      return DebuggerState::error;
    }
  }
  ignoreBreakpoints = ignore;
  return state;
}

bool Debugger::GdbInit(const CompilerConfig* compiler, const ProjectConfig* config, int depth, bool useValgrind) {
  currentCompiler = compiler;
  prjConfig = config;
  bitDepth = depth;
  mi::GdbInitOptions o;
  o.startTimeout = timeouts.gdbStart;
  o.useValgrind = useValgrind;
  const Project* main = workspace_ && !workspace_->projects.empty() ? workspace_->projects.front().get() : nullptr;
  std::string projectDir = workspace_ ? workspace_->projectDir() : std::string();
  PathBackup env;
  if (compiler) {
    OtherTargets others(workspace_);
    SetBuildEnvironment(env, true, *compiler, depth, &others);
    if (compiler->targetPlatform == vardo::com::Platform::win32 && depth == 32) o.gdbProgram = "i686-w64-mingw32-gdb";
  }
  if (main && compiler) {
    auto dir = main->GetTargetDirExpression(compiler, config, depth);
    std::string targetDir = JoinUnderProject(projectDir, dir ? dir->dir() : std::string());
    o.targetFile = AppendTargetFileName(targetDir, *main, *compiler, config);
  }
  if (workspace_) {
    for (const NamedString& v : workspace_->environmentVars)
      if (v.name && !v.name->empty()) env.environment().Set(*v.name, v.string.value_or(""));
    std::string debugDir = workspace_->debugDir().value_or("");
    o.workingDir = JoinUnderProject(projectDir, debugDir);
    if (workspace_->commandLineArgs()) o.arguments = RunArgumentsFromText(*workspace_->commandLineArgs());
    o.sourceDirs = workspace_->sourceDirs;
    for (const auto& p : workspace_->projects) o.projectRoots.push_back(p->projectDir());
  }
  if (!gdbProgram.empty()) o.gdbProgram = gdbProgram;
  o.environment = env.environment();
  replyLimit = timeouts.reply;
  ForgetAnswers();
  unfoundSources_.clear();
  heldSignal_.clear();
  host_->ShowDebugLog();
  debugLogShown_ = true;
  // The program's own terminal, for its input and output; GDB's pipe then
  // carries only GDB's records.
  OpenTerminal();
  if (terminal_ && !useValgrind) o.inferiorTty = terminal_->slavePath();
  if (useValgrind) {
    // Valgrind's lines come before GDB's, and GDB starts once valgrind
    // says it may attach: the wait is a deadline, the GUI goes on.
    if (!StartValgrind(o)) {
      mi::DebuggerSession::GdbExit(timeouts.exit);
      debugLogShown_ = false;
      return false;
    }
    usingValgrind = true;
    targetProcessId = o.valgrindProcessId;
    pendingInit_ = std::move(o);
    valgrindReadyDeadline_ = After(timeouts.valgrindAttach);
    SetState(DebuggerState::prompt);
    return true;
  }
  bool ok = mi::DebuggerSession::GdbBeginInit(o);
  debugLogShown_ = false;
  return ok;
}

void Debugger::StartGdbAfterValgrind() {
  mi::GdbInitOptions o = std::move(*pendingInit_);
  pendingInit_.reset();
  ProcessValgrindItems();
  if (!mi::DebuggerSession::GdbBeginInit(o)) {
    pendingStart_ = {};
    valgrind.reset();
  }
  debugLogShown_ = false;
}

void Debugger::OpenTerminal() {
  CloseTerminal();
  std::string error;
  terminal_ = sys::PseudoTerminal::Open(&error);
  if (!terminal_) {
    LogLine(LogText("Debugger Error: The program gets no terminal of its own (%s).\n", {error}));
    return;
  }
  terminal_->StartReader([this](std::string_view text) {
    std::function<void()> wake;
    {
      std::lock_guard lock(outputMutex_);
      if (programOutput_.size() == outputHead_) wake = outputWakeUp_;
      programOutput_ += text;
    }
    if (wake) wake();
  });
}

bool Debugger::TakeProgramOutput() {
  // A program that floods its terminal is shown a piece per turn, so that
  // the GUI goes on between the pieces.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string text;
  bool more = false;
  {
    std::lock_guard lock(outputMutex_);
    const std::string_view pending = std::string_view(programOutput_).substr(outputHead_);
    if (pending.size() <= kPiece) {
      text.assign(pending);
      programOutput_.clear();
      outputHead_ = 0;
    } else {
      std::size_t cut = kPiece;
      while (cut > 0 && (static_cast<unsigned char>(pending[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 sequences
      if (cut == 0) cut = kPiece;  // no UTF-8 at all
      text.assign(pending.substr(0, cut));
      outputHead_ += cut;
      // What was shown goes once it is half of the buffer: a flood costs each byte one move, not one per piece.
      if (outputHead_ > programOutput_.size() / 2) {
        programOutput_.erase(0, outputHead_);
        outputHead_ = 0;
      }
      more = true;
    }
  }
  if (more) host_->WakeAfter(0);
  if (text.empty()) return false;
  host_->ProgramOutput(text);
  return true;
}

void Debugger::FlushTerminal() {
  // The program has ended: what it left unfinished stays so.
  if (terminal_) terminal_->Drain(true);
  while (TakeProgramOutput()) {
  }
}

void Debugger::CloseTerminal() {
  if (!terminal_) return;
  terminal_->StopReader();
  while (TakeProgramOutput()) {
  }
  terminal_.reset();
}

std::size_t Debugger::WriteProgramInput(std::string_view text) { return terminal_ ? terminal_->Write(text) : 0; }

bool Debugger::SendProgramEndOfFile() { return terminal_ && terminal_->SendEndOfFile(); }

bool Debugger::StartValgrind(mi::GdbInitOptions& o) {
  valgrind = std::make_unique<ValgrindRunner>();
  if (wakeUp_) valgrind->SetWakeUp(wakeUp_);
  if (!valgrind->CreateLogFile()) {
    LogLine(LogText("Debugger Fatal Error: Couldn't open temporary log file for Valgrind output\n"));
    return false;
  }
  std::string pathList = o.environment ? o.environment->Get("PATH").value_or("") : "";
  if (!CheckCommandAvailable("valgrind", pathList)) {
    LogLine(LogText("Debugger Fatal Error: Command %s for Valgrind is not available.\n", {"valgrind"}));
    return false;
  }
  ValgrindOptions vo;
  if (workspace_) {
    if (const char* text = ValgrindLeakCheckText(workspace_->vgLeakCheck)) vo.leakCheck = text;
    vo.redzoneSize = workspace_->vgRedzoneSize;
    vo.trackOrigins = workspace_->vgTrackOrigins;
  }
  vo.targetFile = o.targetFile;
  vo.arguments = o.arguments;
  sys::DualPipeOptions po;
  po.workingDir = o.workingDir;
  po.environment = o.environment;
  if (!valgrind->Start(ValgrindCommandLine(vo, valgrind->logPath()), po, terminal_.get())) {
    LogLine(LogText("Debugger Fatal Error: Couldn't start Valgrind\n"));
    return false;
  }
  o.valgrindProcessId = valgrind->processId();
  if (o.valgrindProcessId == 0) {
    LogLine(LogText("Debugger Fatal Error: Couldn't get Valgrind process ID\n"));
    return false;
  }
  waitingForPID = false;
  return true;
}

void Debugger::ProcessValgrindItems() {
  if (!valgrind) return;
  for (auto& item : valgrind->Take()) {
    switch (item.kind) {
      case ValgrindRunner::Item::logText:
        LogLine(item.text);
        break;
      case ValgrindRunner::Item::programLine:
        LogLine(item.text + "\n");
        break;
      case ValgrindRunner::Item::ready:
        break;  // the start goes on from Tick
      case ValgrindRunner::Item::ended:
        valgrind->WaitForEnd(1);
        // GDB tells of the same end with its reason and exit code: its line
        // is the one shown, unless it does not come.
        if (!exitReported && (state == DebuggerState::running || state == DebuggerState::stopped))
          valgrindExitDeadline_ = After(timeouts.valgrindExitRecord);
        break;
    }
  }
}

// --------------------------------------------------------- execution commands

bool Debugger::SendExecution(std::string_view command, double limit, bool focus, ReplyHandler onError) {
  if (!CanExecute()) return false;
  // The program moves: nothing GDB said about it holds any longer.
  ForgetAnswers();
  pendingDecision_.reset();
  std::uint64_t token = GdbPostExecution(
      command,
      [this, onError = std::move(onError)](const mi::MiRecord& reply) {
        if (reply.cls != "error") return;
        // GDB refused: the program did not move.
        if (state == DebuggerState::prompt) SetState(DebuggerState::loaded);
        if (onError)
          onError(reply);
        else
          ShowExecutionError(reply);
      },
      limit > 0 ? limit : timeouts.execution);
  if (focus) mi::Process_ShowWindows(targetProcessId);
  return token != 0;
}

void Debugger::ShowExecutionError(const mi::MiRecord& reply) {
  std::string_view msg = reply.results.Get("msg");
  // That one is answered by going on (the record handling continues).
  if (msg.empty() || msg == "Cannot find bounds of current function") return;
  LogLine(LogText("Debugger Error: %s\n", {msg}));
  host_->ShowOutput();
}

bool Debugger::GdbExecRun() {
  GdbTargetSet();
  if (!usingValgrind) gdbExecution = GdbExecution::run;
  BreakpointsMaintenance();
  host_->ShowDebuggerViews();
  host_->Refresh();
  if (usingValgrind) return GdbExecContinue(true);
  bool ok = SendExecution("-exec-run", timeouts.run, true);
  if (!ok) gdbExecution = GdbExecution::none;
  return ok;
}

bool Debugger::GdbExecContinue(bool focus) {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::_continue;
  BreakpointsMaintenance();
  return SendExecution("-exec-continue", 0, focus);
}

bool Debugger::GdbExecNext() {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::next;
  BreakpointsMaintenance();
  return SendExecution("-exec-next", 0, true);
}

bool Debugger::GdbExecStep() {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::step;
  BreakpointsMaintenance();
  return SendExecution("-exec-step", 0, true);
}

bool Debugger::GdbExecFinish() {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::finish;
  BreakpointsMaintenance();
  return SendExecution("-exec-finish", 0, true);
}

namespace {

// A location for a GDB command: plain when it is a plain path, else the
// file part in double quotes, C-escaped (GDB's linespecs take that form).
std::string LocationArgument(const std::string& file, int line) {
  bool plain = !file.empty();
  for (char c : file)
    if (c == ' ' || c == '"' || c == '\\' || c == '\'' || c == ',') plain = false;
  std::string f = plain ? file : "\"" + mi::EscapeCString(file) + "\"";
  return line ? f + ":" + std::to_string(line) : f;
}

// A ready "file:line" text split at its last ':' (line 0 when none).
std::pair<std::string, int> SplitLocation(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return {text, 0};
  return {text.substr(0, colon), mi::MiInt(std::string_view(text).substr(colon + 1))};
}

}  // namespace

bool Debugger::SendTwoTries(const std::string& command, const std::string& first, const std::string& second) {
  // The first try names the file as the project sees it; GDB refuses it
  // when its own name of the file differs, and the second try names only
  // the file. A reply decides, not the time it took.
  return SendExecution(command + " " + first, 0, false, [this, retry = command + " " + second](const mi::MiRecord&) {
    SendExecution(retry, 0, false, [this](const mi::MiRecord& refusal) {
      // Refused twice: the program stays where it is; say why and show it again.
      ShowExecutionError(refusal);
      Defer([this] { GdbExecCommon(); });
    });
  });
}

bool Debugger::GdbExecUntil(const std::string* absoluteFilePath, int line) {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::until;
  BreakpointsMaintenance();
  if (!absoluteFilePath) return SendExecution("-exec-until", 0, true);
  std::string rel = RelativePathOf(*absoluteFilePath, nullptr);
  bool ok = SendTwoTries("-exec-until", LocationArgument(rel, line),
                         LocationArgument(sys::GetLastDirectory(*absoluteFilePath), line));
  mi::Process_ShowWindows(targetProcessId);
  return ok;
}

bool Debugger::GdbExecAdvance(const std::string& location, int line) {
  if (!CanExecute()) return false;
  gdbExecution = GdbExecution::advance;
  BreakpointsMaintenance();
  std::string first, second;
  if (line != 0) {
    first = LocationArgument(RelativePathOf(location, nullptr), line);
    second = LocationArgument(sys::GetLastDirectory(location), line);
  } else {
    auto [file, l] = SplitLocation(location);
    first = LocationArgument(file, l);
    second = LocationArgument(sys::GetLastDirectory(file), l);
  }
  bool ok = SendTwoTries("advance", first, second);
  mi::Process_ShowWindows(targetProcessId);
  return ok;
}

bool Debugger::GdbDebugBreak(bool internal) {
  if (!targetProcessId) {
    LogLine("Debugger Error: GdbDebugBreak with not target id should never happen\n");
    return false;
  }
  if (internal)
    breakType = DebuggerAction::internal;
  else if (breakType == DebuggerAction::internal && afterInterrupt_.empty())
    breakType = DebuggerAction::none;  // left from a stop that came first: this one is the user's
  host_->Refresh();
  return BeginInterruption();
}

void Debugger::GdbExecCommon() {
  if (programMoving()) return;  // its next stop is shown
  GdbGetStack();
  GdbCommand(0, false, "-thread-list-ids");
  GdbSelectFrame(activeFrameLevel);
  ShowFrameSource(activeFrameLevel, true, false);
  host_->EvaluateWatches();
  host_->ReturnFocusToDocument();
  host_->UpdateDebugMenus();
  host_->ActivateMainFrame();
  host_->Refresh();
}

// ------------------------------------------------------------ stop handling

bool Debugger::TerminalSignal(const mi::GdbDataStop& stop) {
  if (stop.reason != mi::DebuggerReason::signalReceived || (stop.name != "SIGHUP" && stop.name != "SIGCONT"))
    return false;
  // A program that gives up its controlling terminal (TIOCNOTTY) gets both
  // in its own name, and a hung-up terminal sends them as the kernel's
  // (SI_KERNEL): only because the IDE's terminal made the program a session
  // leader. Anyone else's kill names its sender.
  auto value = [this](const char* expression) {
    mi::CommandReply reply = GdbExecute(std::string("-data-evaluate-expression ") + expression);
    return reply.status == mi::CommandStatus::done ? std::string(reply.record.results.Get("value")) : std::string();
  };
  const std::string code = value("$_siginfo.si_code");
  if (code == "128") return true;
  return code == "0" && targetProcessId > 0 && value("$_siginfo._sifields._kill.si_pid") == std::to_string(targetProcessId);
}

void Debugger::HoldSignal(const std::optional<mi::GdbDataStop>& stop) {
  // GDB passes SIGSTOP, SIGHUP and SIGCONT on when the program goes on: one
  // the IDE caused must not reach it (a passed SIGSTOP stops it again).
  std::string hold;
  if (stop && stop->ownSignal && (stop->name == "SIGSTOP" || stop->name == "SIGHUP" || stop->name == "SIGCONT"))
    hold = stop->name;
  if (hold == heldSignal_) return;
  if (!heldSignal_.empty()) GdbCommand(0, false, "-interpreter-exec console \"handle " + heldSignal_ + " pass\"");
  if (!hold.empty()) GdbCommand(0, false, "-interpreter-exec console \"handle " + hold + " nopass\"");
  heldSignal_ = hold;
}

void Debugger::ShowStop() {
  // The program was sent on meanwhile (a pending advance, a step out): the
  // stop it makes next is the one shown, and GDB answers nothing before it.
  if (programMoving()) return;
  GdbGetStack();
  if (shownStop) activeThread = shownStop->threadid;
  GdbCommand(0, false, "-thread-list-ids");
  GdbSelectFrame(activeFrameLevel);
  ShowFrameSource(activeFrameLevel, true, false);
  host_->EvaluateWatches();
  host_->ReturnFocusToDocument();
  host_->UpdateDebugMenus();
  host_->ActivateMainFrame();
  host_->Refresh();
}

void Debugger::HandleStop() {
  if (inStopHandling_ || !promptSeen) return;
  stopPending_ = false;
  inStopHandling_ = true;
  std::optional<mi::GdbDataStop> stop = std::move(stopItem);
  stopItem.reset();
  DebuggerEvent ev = event;
  event = DebuggerEvent::none;
  shownStop.reset();
  if (ev == DebuggerEvent::signal && stop && state == DebuggerState::stopped && TerminalSignal(*stop)) {
    // The terminal's doing, not the program's: it goes on as if untouched.
    stop->ownSignal = true;
    ev = DebuggerEvent::none;
  }
  HoldSignal(stop);

  if (state == DebuggerState::stopped || state == DebuggerState::loaded) {
    // Whatever an interruption was for, the program is not running now.
    breakDeadline_.reset();
    breakAttempts_ = 0;
  }
  switch (breakType) {
    case DebuggerAction::stop:
      breakType = DebuggerAction::none;
      ContinueEnding();
      break;
    case DebuggerAction::selectFrame:
      breakType = DebuggerAction::none;
      if (activeFrameLevel >= 0) GdbSelectFrame(activeFrameLevel);
      break;
    case DebuggerAction::restart:
      breakType = DebuggerAction::none;
      Restart(currentCompiler, prjConfig, bitDepth, usingValgrind);
      break;
    default:
      break;
  }
  if (ending_ != Ending::none) {
    inStopHandling_ = false;  // the session ends: the stop is not shown
    return;
  }
  if (!afterInterrupt_.empty() && state == DebuggerState::stopped) {
    // What the IDE interrupted the program for is done at this stop, the
    // IDE's own or any other; after its own, the program goes on.
    std::vector<std::function<void()>> works = std::move(afterInterrupt_);
    afterInterrupt_.clear();
    for (auto& work : works) work();
  }
  if (ev == DebuggerEvent::none && state == DebuggerState::stopped && stop &&
      stop->reason == mi::DebuggerReason::signalReceived && breakType == DebuggerAction::none) {
    GdbExecContinue(false);
    inStopHandling_ = false;
    return;
  }

  switch (ev) {
    case DebuggerEvent::hit:
      if (stop) {
        shownStop = stop;
        BreakpointDecision(*stop);
      }
      break;
    case DebuggerEvent::breakEvent:
      ignoreBreakpoints = false;
      host_->ShowThreadsView();
      host_->ShowCallStackView();
      host_->ActivateCallStackView();
      shownStop = stop;
      ShowStop();
      break;
    case DebuggerEvent::signal:
      if (stop) {
        signalThread = stop->threadid;
        ignoreBreakpoints = false;
        signalOn = true;
        LogLine(LogText("Signal received: %s - %s\n", {stop->name, stop->meaning}));
        LogLine(LogText("    %s:%d\n", {stop->frame.absoluteFile.empty() ? stop->frame.file : stop->frame.absoluteFile,
                                         std::to_string(stop->frame.line)}));
        host_->ShowOutput();
        host_->ShowCallStackView();
      }
      shownStop = stop;
      ShowStop();
      break;
    case DebuggerEvent::stepEnd:
    case DebuggerEvent::functionEnd:
    case DebuggerEvent::locationReached:
      ignoreBreakpoints = false;
      shownStop = stop;
      ShowStop();
      break;
    case DebuggerEvent::exit:
      host_->UpdateDockedViewsLayout(true);
      break;
    case DebuggerEvent::valgrindStartPause:
      GdbExecContinue(true);
      break;
    default:
      break;
  }
  inStopHandling_ = false;
}

void Debugger::BreakpointDecision(const mi::GdbDataStop& stop) {
  bool isInternal = false;
  Breakpoint* found = GetBreakpointById(stop.bkptno, &isInternal);
  if (found) {
    // A breakpoint inserted before its library was loaded had no address
    // then: the stop gives it one.
    if (found->inserted && found->bp && found->bp->addr.empty()) found->bp->addr = stop.frame.addr;
    if (!found->inserted || !found->bp || found->bp->addr.empty()) found = nullptr;
  }
  Breakpoint* internal = nullptr;
  Breakpoint* user = nullptr;
  bool hasFrame = !stop.frame.addr.empty();
  if (found && isInternal) {
    internal = found;
    if (hasFrame && workspace_)
      for (auto& b : workspace_->breakpoints)
        if (b->inserted && b->bp && b->bp->addr == found->bp->addr) {
          user = b.get();
          break;
        }
  } else if (found) {
    user = found;
    if (hasFrame)
      for (auto& b : internalBreakpoints)
        if (b->inserted && b->bp && b->bp->addr == found->bp->addr) {
          internal = b.get();
          break;
        }
  }
  bool monitor = false;
  if (user && !ignoreBreakpoints)
    monitor = true;
  else if (internal)
    monitor = BreaksOnInternalBreakpoint(userAction);
  hitThread = stop.threadid;
  std::optional<bool> decided = BreakpointHit(stop, internal, user);
  if (!decided) {
    // The condition waits for GDB's answer: the stop is decided then.
    pendingDecision_ = stop;
    return;
  }
  const bool stands = *decided;
  if (stands) {
    host_->UpdateDebugMenus();
    if (monitor) ShowStop();
  } else if (breakType == DebuggerAction::advance && internal == mainBreakpoint && internal) {
    breakType = DebuggerAction::none;
    std::string location = advanceLocation.value_or("");
    advanceLocation.reset();
    GdbExecAdvance(location, 0);
    if (monitor) ShowStop();
  } else {
    GdbExecContinue(false);
  }
}

std::optional<bool> Debugger::ConditionMet(Breakpoint& user, const mi::GdbDataStop& stop) {
  if (!user.condition || !user.condition->expression || user.condition->expression->empty()) return true;
  // The stack of this stop is not listed yet: the condition belongs to the
  // stop's own frame.
  if (!HoldEditorFor(activeFramePtr() ? activeFramePtr() : &stop.frame)) return false;
  BeginResolution();
  std::optional<bool> met = host_->ResolveWatch(*user.condition);
  if (resolutionWaits_) return std::nullopt;
  if (met) return *met;
  std::optional<std::string> value = GdbEvaluateExpression(*user.condition->expression);
  if (resolutionWaits_) return std::nullopt;
  return value && !value->empty() && *value != "0" && *value != "false";
}

std::optional<bool> Debugger::BreakpointHit(const mi::GdbDataStop& stop, Breakpoint* internal, Breakpoint* user) {
  bool stands = false;
  if (user) {
    // Decided before anything is counted: a condition GDB takes long over
    // has this asked again when its answer is there.
    const std::optional<bool> met = ConditionMet(*user, stop);
    if (!met) return std::nullopt;
    user->hits += 1;
    if (*met) {
      if (user->ignore != 0) {
        user->ignore -= 1;
        stands = false;
      } else {
        user->breaks += 1;
        stands = true;
      }
    }
    if (stop.frame.line != 0 && stop.frame.line != user->line) {
      user->line = stop.frame.line;
      if (workspace_) workspace_->Save();
    }
    host_->UpdateBreakpointRow(*user);
    if (!internal) return stands;
  } else {
    if (!internal) return false;
    stands = true;
  }
  internal->hits += 1;
  if (internal->type == BreakpointType::internalModulesLoaded) modulesLoaded = true;
  if (userAction == DebuggerUserAction::stepOver) {
    if (internal == mainBreakpoint && winMainBreakpoint->inserted) return false;
    return stands;
  }
  if (user) return stands;
  switch (userAction) {
    case DebuggerUserAction::stepInto:
    case DebuggerUserAction::stepUntil:
      return true;
    case DebuggerUserAction::stepOut:
      StepOut(ignoreBreakpoints);
      return true;
    default:
      return false;
  }
}

}  // namespace vide

namespace vide {

std::vector<mi::AddedProjectTarget> Debugger::AddedProjectTargetsOf() {
  std::vector<mi::AddedProjectTarget> targets = host_->AddedProjectTargets();
  if (!targets.empty() || !workspace_ || !currentCompiler) return targets;
  for (std::size_t i = 1; i < workspace_->projects.size(); ++i) {
    const Project& p = *workspace_->projects[i];
    auto dir = p.GetTargetDirExpression(currentCompiler, p.config(), bitDepth);
    mi::AddedProjectTarget t;
    t.projectName = p.name();
    t.targetPath = AppendTargetFileName(JoinUnderProject(p.projectDir(), dir ? dir->dir() : std::string()), p,
                                        *currentCompiler, p.config());
    t.rootNodeName = p.topNode().name;
    targets.push_back(std::move(t));
  }
  return targets;
}

}  // namespace vide
