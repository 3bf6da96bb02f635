// What each record GDB writes does to the session. Nothing here sends a
// command through the command channel; the few lines written to GDB from
// here go straight to its pipe.
#include <cctype>
#include <charconv>
#include <cstdio>

#include "debugger/engine/mi/debuggersession.h"
#include "debugger/engine/mi/logtext.h"
#include "debugger/engine/mi/process.h"
#include "runtime/sys/thread.h"
#include "runtime/sys/text.h"

namespace vide::mi {

namespace {

bool IsExitReason(std::string_view r) { return r == "exited-normally" || r == "exited" || r == "exited-signalled"; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWithNote(std::string_view text, std::string_view note) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text.substr(0, note.size()) == note;
}

std::string_view LastComponent(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A target name matches a loaded library's name as it is, or with its
// version cut after the first number (libx.so.1.2 -> libx.so.1), or cut at
// ".so" (libx.so.1.2 -> libx.so).
bool TargetMatches(std::string_view target, std::string_view library) {
  if (library.empty()) return false;
  if (vardo::sys::EqualsNoCase(target, library)) return true;
  auto so = target.find(".so.");
  if (so == std::string_view::npos) return false;
  auto dot = target.find('.', so + 4);
  if (dot != std::string_view::npos && vardo::sys::EqualsNoCase(target.substr(0, dot), library)) return true;
  return vardo::sys::EqualsNoCase(target.substr(0, so + 3), library);
}

std::uint64_t ParseUnsignedWithPrefix(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, base);
  return v;
}

}  // namespace

EvaluationReply ParseEvaluationReply(const MiRecord& r) {
  EvaluationReply reply;
  const auto& items = r.results.results;
  if (items.empty() || items[0].name.empty()) return reply;
  const std::string& name = items[0].name;
  if (r.cls == "done" && name == "value") {
    reply.answer = true;
    reply.result = items[0].value.text;
  } else if (r.cls == "done" && name == "addr" && items.size() > 2) {
    reply.answer = true;
    reply.totalBytes = r.results.GetInt("total-bytes");
    reply.nextRow = ParseUnsignedWithPrefix(r.results.Get("next-row"));
    if (const MiValue* memory = r.results.Find("memory")) {
      // The first row's bytes as one comma-separated text.
      std::string data;
      for (const auto& row : memory->results) {
        const MiValue* d = row.value.Find("data");
        if (!d) continue;
        for (const auto& byte : d->results) {
          if (!data.empty()) data += ',';
          data += byte.value.text;
        }
        break;
      }
      reply.result = std::move(data);
    }
  } else if (r.cls == "error" && name == "msg") {
    reply.answer = true;
    std::string_view msg = items[0].value.text;
    reply.message = std::string(msg);
    if (Contains(msg, "No symbol") && Contains(msg, "in current context"))
      reply.error = DebuggerEvaluationError::symbolNotFound;
    else if (Contains(msg, "Cannot access memory at address") || Contains(msg, "Unable to read memory"))
      reply.error = DebuggerEvaluationError::memoryCantBeRead;  // the second is GDB 13's word for a block
    else
      reply.error = DebuggerEvaluationError::unknown;
  }
  return reply;
}

bool DebuggerSession::ReplyOf(const MiRecord& record, std::uint64_t token) {
  return token == 0 || (record.hasToken && record.token == token);
}

void DebuggerSession::ProcessGdbLine(std::string_view line) { ProcessRecord(ParseMiLine(line)); }

void DebuggerSession::ProcessRecord(const MiRecord& r) {
  bool keepWaiting = false;
  // GDB answers in order: its output belongs to the oldest command waiting.
  if (r.isStream() && !posted_.empty() && posted_.begin()->second.onStream) posted_.begin()->second.onStream(r);
  switch (r.type) {
    case MiRecordType::log:
      if (r.text.rfind("warning:", 0) == 0) {
        auto colon = r.text.find(':');
        Log(std::string_view(r.text).substr(colon + 1));
        Refresh();
      }
      break;
    case MiRecordType::prompt:
      HandlePrompt();
      break;
    case MiRecordType::exec:
      promptSeen = false;
      if (r.cls == "running") {
        keepWaiting = true;
        exitReported = false;
      } else if (r.cls == "stopped")
        HandleStopped(r);
      break;
    case MiRecordType::notify:
      if (r.cls == "library-loaded" || r.cls == "shlibs-added") {
        HandleLibraryLoaded(r);
      } else if (r.cls == "thread-group-started" && !usingValgrind) {
        // GDB names the program's process when it starts it.
        if (int pid = MiInt(r.results.Get("pid")); pid > 0) targetProcessId = pid;
      }
      break;
    case MiRecordType::result:
      promptSeen = false;
      if (r.cls == "done") {
        HandleDone(r);
      } else if (r.cls == "running") {
        keepWaiting = true;
        exitReported = false;
        ClearBreakDisplay();
      } else if (r.cls == "exit") {
        SetState(DebuggerState::terminated);
        promptSeen = true;
      } else if (r.cls == "error") {
        HandleError(r);
      }
      break;
    case MiRecordType::console:
      // GDB's note on loading a file starts the text; a source line GDB
      // echoes after a stop may hold the same words.
      if (StartsWithNote(r.text, "(No debugging symbols found") || StartsWithNote(r.text, "No debugging symbols found") ||
          StartsWithNote(r.text, "(no debugging symbols found)")) {
        symbols = false;
        Log(LogText("Target doesn't contain debug information!\n"));
        Refresh();
      } else if (!forkReported && (StartsWithNote(r.text, "[Detaching after fork from child process ") ||
                                   StartsWithNote(r.text, "[Detaching after vfork from child process "))) {
        // GDB stays with the program: what only the child runs never stops.
        forkReported = true;
        std::string_view text = r.text;
        std::string_view pid = text.substr(text.find("process ") + 8);
        pid = pid.substr(0, pid.find(']'));
        Log(LogText("The program started a child process (%s), which runs without the debugger: breakpoints in "
                    "code that only the child runs are not hit.\n",
                    {pid}));
        Refresh();
      }
      break;
    case MiRecordType::unknown:
      // No record: without a terminal of its own the program writes into
      // GDB's pipe. It says nothing about GDB.
      if (!r.line.empty()) host_->ProgramOutput(r.line + "\n");
      return;
    default:
      break;
  }
  // Only a running notification keeps the process-id search for the next prompt.
  if (r.type != MiRecordType::prompt) waitingForPID = keepWaiting;
  if (r.type == MiRecordType::result && r.hasToken) {
    // The reply to a command sent without waiting, once the record did its part.
    auto it = posted_.find(r.token);
    if (it == posted_.end()) return;
    Posted posted = std::move(it->second);
    posted_.erase(it);
    if (r.token == execToken_) execToken_ = 0;
    StartOldestDeadline();
    if (posted.onReply) posted.onReply(r);
    if (posted.start && startPhase_ == StartPhase::target && !StartCommandsPosted()) FinishStart();
  }
}

void DebuggerSession::HandlePrompt() {
  bool gaveUp = false;
  if (waitingForPID && targetProcessId == 0) {
    std::string file(LastComponent(targetFile));
    double start = vardo::sys::GetTime();
    while (true) {
      targetProcessId = Process_GetChildExeProcessId(gdbProcessId, file);
      if (targetProcessId) break;
      if (vardo::sys::GetTime() - start > 2.5) {
        gaveUp = true;
        break;
      }
      vardo::sys::Sleep(0.01);
    }
  }
  if (waitingForPID && targetProcessId) SetState(DebuggerState::running);
  if (gaveUp) {
    Log(LogText("Debugger Error: No target process ID\n"));
    gdb_.WriteRaw("-gdb-exit\n");
    SetState(DebuggerState::terminated);
    host_->ResetBreakpoints();
    Log(LogText("Debugging stopped\n"));
    ClearBreakDisplay();
  }
  waitingForPID = false;
  if (startPhase_ == StartPhase::firstPrompt) StartSetUp();
  // GDB is idle only when nothing sent to it waits for an answer.
  promptSeen = posted_.empty();
}

void DebuggerSession::HandleStopped(const MiRecord& r) {
  const auto& items = r.results.results;
  if (evaluationPosted() && execToken_ == 0 && state == DebuggerState::stopped &&
      r.results.Get("reason") == "signal-received") {
    // A signal in a function a watch called: GDB has unwound the call
    // (unwindonsignal) and answers the evaluation with why; the program
    // stays where it stopped. An interruption for it was the IDE's.
    std::string_view name = r.results.Get("signal-name");
    if (name == "SIGINT" && interruptsSent > 0) --interruptsSent;
    if (name == "SIGSTOP" && stopsSent > 0) --stopsSent;
    return;
  }
  SetState(DebuggerState::stopped);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name != "reason" || !items[i].value.isString()) continue;
    std::string_view reason = items[i].value.text;
    if (IsExitReason(reason)) {
      std::optional<std::string_view> code;
      if (i + 1 < items.size() && items[i + 1].name == "exit-code") {
        code = std::string_view(items[i + 1].value.text);
        ++i;
      }
      HandleExit(reason, code);
      needReset = true;
      continue;
    }
    DebuggerReason kind;
    if (reason == "breakpoint-hit")
      kind = DebuggerReason::breakpointHit;
    else if (reason == "function-finished")
      kind = DebuggerReason::functionFinished;
    else if (reason == "end-stepping-range")
      kind = DebuggerReason::endSteppingRange;
    else if (reason == "location-reached")
      kind = DebuggerReason::locationReached;
    else if (reason == "signal-received")
      kind = DebuggerReason::signalReceived;
    else
      continue;
    GdbDataStop stop;
    stop.reason = kind;
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const std::string& name = items[j].name;
      const MiValue& v = items[j].value;
      if (name == "frame" && v.isTuple()) {
        ParseFrame(stop.frame, v, [this](std::string_view full) { return host_->MapSourcePath(full); });
        continue;
      }
      if (!v.isString()) continue;
      if (name == "thread-id")
        stop.threadid = MiInt(v.text);
      else if (kind == DebuggerReason::breakpointHit && name == "bkptno")
        stop.bkptno = MiInt(v.text);
      else if (kind == DebuggerReason::functionFinished && name == "gdb-result-var")
        stop.gdbResultVar = v.text;
      else if (kind == DebuggerReason::functionFinished && name == "return-value")
        stop.returnValue = v.text;
      else if (kind == DebuggerReason::signalReceived && name == "signal-name")
        stop.name = v.text;
      else if (kind == DebuggerReason::signalReceived && name == "signal-meaning")
        stop.meaning = v.text;
    }
    // The IDE interrupts the program with SIGINT, and with SIGSTOP when
    // SIGINT did not stop it (the program blocks it). Only while such an
    // interruption is in flight is a stop with its signal the IDE's own;
    // any other signal, SIGTRAP included, is the program's and shows as a
    // signal.
    const bool signal = kind == DebuggerReason::signalReceived;
    const bool interrupt = signal && stop.name == "SIGINT" && interruptsSent > 0;
    const bool halt = signal && stop.name == "SIGSTOP" && stopsSent > 0;
    bool ownInterruption = interrupt || halt;
    // Valgrind's gdbserver pauses at an error with a SIGTRAP: a break, not
    // a signal of the program (the log says why it paused).
    bool valgrindPause = usingValgrind && signal && stop.name == "SIGTRAP";
    // An interruption that comes after another one stopped the program:
    // the IDE's as well, and nothing to show.
    const bool stray = signal && !ownInterruption &&
                       ((stop.name == "SIGINT" && strayInterrupts > 0) || (stop.name == "SIGSTOP" && strayStops > 0));
    if (ownInterruption) {
      (interrupt ? interruptsSent : stopsSent) -= 1;
      // The other kind sent for the same interruption is still on its way.
      strayInterrupts += interruptsSent;
      strayStops += stopsSent;
      interruptsSent = stopsSent = 0;
    } else if (stray) {
      (stop.name == "SIGINT" ? strayInterrupts : strayStops) -= 1;
    } else if ((interruptsSent > 0 || stopsSent > 0) && breakType == DebuggerAction::none) {
      breakType = DebuggerAction::internal;  // this stop answers a Break; its late signal goes unseen
    }
    stop.ownSignal = ownInterruption || stray;
    stopItem = std::move(stop);
    if (ownInterruption) {
      if (breakType == DebuggerAction::internal)
        breakType = DebuggerAction::none;
      else if (breakType == DebuggerAction::none || breakType == DebuggerAction::selectFrame ||
               breakType == DebuggerAction::advance)
        event = DebuggerEvent::breakEvent;
    } else if (!stray) {
      switch (kind) {
        case DebuggerReason::breakpointHit: event = DebuggerEvent::hit; break;
        case DebuggerReason::functionFinished: event = DebuggerEvent::functionEnd; break;
        case DebuggerReason::endSteppingRange: event = DebuggerEvent::stepEnd; break;
        case DebuggerReason::locationReached: event = DebuggerEvent::locationReached; break;
        default: event = valgrindPause ? DebuggerEvent::breakEvent : DebuggerEvent::signal; break;
      }
      Refresh();
    }
    break;  // the items after the reason belong to the stop
  }
  if (usingValgrind && event == DebuggerEvent::none && !stopItem) event = DebuggerEvent::valgrindStartPause;
  host_->StopPending();
}

void DebuggerSession::HandleDone(const MiRecord& r) {
  const auto& items = r.results.results;
  if (sentKill && ReplyOf(r, killToken_)) {
    sentKill = false;
    killToken_ = 0;
    SetState(DebuggerState::loaded);
    targetProcessId = 0;
    if (items.empty() || items[0].name.empty()) {
      HandleExit(std::nullopt, std::nullopt);
    } else if (items[0].name == "reason" && IsExitReason(items[0].value.text)) {
      std::optional<std::string_view> code;
      if (items.size() > 1 && items[1].name == "exit-code") code = std::string_view(items[1].value.text);
      HandleExit(std::string_view(items[0].value.text), code);
    }
  }
  if (items.empty() || items[0].name.empty()) return;
  const std::string& name = items[0].name;
  const MiValue& v = items[0].value;
  if (name == "bkpt") {
    if (!ReplyOf(r, breakInsertToken_)) return;  // a late reply to an earlier insertion
    sentBreakInsert = false;
    breakInsertToken_ = 0;
    bpItem = ParseBreakpoint(v, &r.results);
  } else if (name == "depth") {
    frameCount = MiInt(v.text);
    activeFrame = -1;
    frames.clear();
  } else if (name == "stack") {
    for (const auto& f : v.results) {
      if (!f.value.isTuple()) continue;
      Frame frame;
      ParseFrame(frame, f.value, [this](std::string_view full) { return host_->MapSourcePath(full); });
      frames.push_back(std::move(frame));
    }
    host_->OnStackListing();
  } else if (name == "thread-ids") {
    host_->ClearThreads();
    for (auto it = v.results.rbegin(); it != v.results.rend(); ++it) {
      if (it->name != "thread-id") continue;
      char line[32];
      std::snprintf(line, sizeof line, "%3d \n", MiInt(it->value.text));
      host_->AppendThreadLine(line);
    }
    host_->ThreadsHome();
    Refresh();
  } else if (name == "new-thread-id") {
    activeThread = MiInt(v.text);
  } else if (name == "value" || (name == "addr" && items.size() > 2)) {
    if (!ReplyOf(r, evaluationToken_)) return;
    EvaluationReply reply = ParseEvaluationReply(r);
    if (name == "addr") {
      memoryTotalBytes = reply.totalBytes;
      memoryNextRow = reply.nextRow;
    }
    if (reply.result) evaluationResult = std::move(reply.result);
    evaluationError = DebuggerEvaluationError::none;
    evaluationPending = false;
    evaluationToken_ = 0;
  }
}

void DebuggerSession::HandleError(const MiRecord& r) {
  if (sentBreakInsert && ReplyOf(r, breakInsertToken_)) {
    sentBreakInsert = false;
    breakInsertToken_ = 0;
    breakpointError = true;
  }
  const auto& items = r.results.results;
  if (items.empty() || items[0].name != "msg") return;
  std::string_view msg = items[0].value.text;
  if (evaluationPending && ReplyOf(r, evaluationToken_)) {
    EvaluationReply reply = ParseEvaluationReply(r);
    evaluationPending = false;
    evaluationToken_ = 0;
    evaluationResult.reset();
    evaluationMessage = std::move(reply.message);
    evaluationError = reply.error;
    return;
  }
  if (msg == "Previous frame inner to this frame (corrupt stack?)" || msg.rfind("Cannot access memory at address", 0) == 0)
    return;
  if (msg == "Cannot find bounds of current function") {
    SetState(DebuggerState::stopped);
    gdb_.WriteRaw("-exec-continue\n");
    return;
  }
  if (starting()) return;  // the start's own replies say nothing about a program
  if (msg == "ptrace: No such process." || msg == "You can't do that without a process to debug." ||
      Contains(msg, "No such file or directory.") || Contains(msg, "During startup program exited with code ")) {
    SetState(DebuggerState::loaded);
    targetProcessId = 0;
  }
}

void DebuggerSession::HandleExit(std::optional<std::string_view> reason, std::optional<std::string_view> exitCode) {
  SetState(DebuggerState::loaded);
  targetProcessId = 0;
  interruptsSent = stopsSent = strayInterrupts = strayStops = 0;
  // GDB and valgrind may both tell of one end: it is logged once.
  if (exitReported) return;
  exitReported = true;
  host_->FlushProgramOutput();
  std::string suffix;
  if (exitCode) {
    suffix = LogText(" with exit code %s", {*exitCode});
    if (suffix.size() > 127) suffix.resize(127);
  }
  event = DebuggerEvent::exit;
  host_->ResetWatches();
  const char* format;
  if (!reason || *reason == "exited")
    format = "The program %s has exited%s.\n";
  else if (*reason == "exited-normally")
    format = "The program %s has exited normally%s.\n";
  else if (*reason == "exited-signalled")
    format = "The program %s has exited with a signal%s.\n";
  else
    format = "The program %s has exited (gdb provided an unknown reason)%s.\n";
  Log(LogText(format, {targetFile, suffix}));
  Refresh();
}

void DebuggerSession::HandleLibraryLoaded(const MiRecord& r) {
  std::string path(r.results.Get("target-name"));
  if (const MiValue* info = r.results.Find("shlib-info")) {
    for (const auto& item : info->results) {
      if (item.name == "path" && item.value.isString()) path = item.value.text;
      if (item.value.isTuple())
        if (auto p = item.value.Get("path"); !p.empty()) path = std::string(p);
    }
  }
  std::string_view fileName = LastComponent(path);
  if (path.empty() || fileName.empty()) return;
  for (const auto& project : host_->AddedProjectTargets()) {
    if (!TargetMatches(LastComponent(project.targetPath), fileName)) continue;
    if (TargetMatches(project.targetPath, path))
      loadedProjectTargets[project.projectName] = true;
    else
      Log(LogText("Loaded library %s doesn't match the %s target of the %s added project.\n",
                  {path, project.targetPath, project.rootNodeName}));
    return;
  }
}

}  // namespace vide::mi
