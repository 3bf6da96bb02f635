/*
 * Runs GDB as a child process and turns its output into records handled one at a time on the
 * owner's thread. A reader thread splits the output into lines, parses them and queues them; the
 * owner takes them from the queue through ProcessPending or a wait, and Dispatch updates the reply
 * and prompt state before handing each record to the sink. Commands go out with a numeric token in
 * front, which pairs a reply with the command that asked for it. Start comes first, and Exit or
 * Kill must release the old pipe before another Start succeeds.
 */
#include "debugger/engine/mi/gdbsession.h"

#include <algorithm>
#include <chrono>

#include "debugger/engine/mi/miparser.h"

namespace vide::mi {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down, so less than a millisecond counts as no time left. The cap of 1 << 30 ms (about 12
// days) keeps a very long wait within an int.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

Clock::time_point DeadlineAfter(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

CommandStatus StatusOf(const MiRecord& r) {
  if (r.cls == "done") return CommandStatus::done;
  if (r.cls == "running") return CommandStatus::running;
  if (r.cls == "connected") return CommandStatus::connected;
  if (r.cls == "exit") return CommandStatus::exit;
  return CommandStatus::error;  // "error" and anything GDB might invent
}

}  // namespace

GdbSession::GdbSession() = default;

GdbSession::~GdbSession() {
  // The sink may be gone already (it usually owns the session).
  sink_ = nullptr;
  Exit(2);
}

// Push calls the callback with this same mutex held, so once a replacement is set from another
// thread, the old callback is no longer running.
void GdbSession::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(wakeMutex_);
  wakeUp_ = std::move(wakeUp);
}

bool GdbSession::Start(const GdbStartOptions& options, std::string* error) {
  // The pipe stays set after GDB has ended by itself, so a restart needs Exit or Kill first.
  if (pipe_) {
    if (error) *error = "GDB runs already";
    return false;
  }
  std::vector<std::string> argv;
  argv.push_back(options.program);
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  vardo::sys::DualPipeOptions po;
  po.workingDir = options.workingDir;
  po.environment = options.environment;
  unsigned mode = vardo::sys::pipeReadOutput | vardo::sys::pipeReadError | vardo::sys::pipeWriteInput;
  pipe_ = vardo::sys::DualPipeOpen(mode, argv, po, error);
  if (!pipe_) return false;
  pid_ = pipe_->GetProcessID();
  ended_ = false;
  promptSeen_ = false;
  pendingToken_ = 0;
  reply_.reset();
  exitStatus_.reset();
  stopReader_ = false;
  // Started last, because the reader uses the pipe and the stop flag at once.
  reader_ = std::thread([this] { ReaderMain(); });
  return true;
}

std::string GdbSession::commandLine() const { return pipe_ ? pipe_->commandLine() : std::string(); }

void GdbSession::ReaderMain() {
  std::vector<char> buffer(65536);
  MiLineSplitter splitter;
  std::vector<Entry> batch;
  auto onLine = [&](std::string_view line) {
    batch.emplace_back();
    ParseMiLine(line, batch.back().record);
  };
  while (!stopReader_.load(std::memory_order_relaxed)) {
    // A bounded wait, so that a stop request is seen even while the
    // debuggee keeps GDB's output pipe open.
    std::ptrdiff_t n = pipe_->Read(buffer.data(), buffer.size(), 100);
    if (n < 0) continue;
    if (n == 0) break;
    splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), onLine);
    if (!batch.empty()) Push(batch);
  }
  // A last line without a line end is still parsed as a record.
  if (!splitter.carry().empty()) {
    onLine(splitter.carry());
    splitter.Clear();
  }
  // The end marker goes through the same queue, so the owner handles every earlier record before
  // it learns of the end.
  batch.emplace_back();
  batch.back().end = true;
  Push(batch);
}

void GdbSession::Push(std::vector<Entry>& batch) {
  {
    std::lock_guard lock(queueMutex_);
    for (auto& e : batch) queue_.push_back(std::move(e));
  }
  batch.clear();
  queueCv_.notify_all();
  // The queue lock is released by now, so the woken owner can take the entries while the callback
  // still runs.
  std::lock_guard lock(wakeMutex_);
  if (wakeUp_) wakeUp_();
}

bool GdbSession::HasPending() const {
  std::lock_guard lock(queueMutex_);
  return !queue_.empty();
}

bool GdbSession::TakeEntries(std::deque<Entry>& out, int timeoutMs) {
  std::unique_lock lock(queueMutex_);
  if (queue_.empty() && timeoutMs > 0)
    queueCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); });
  if (queue_.empty()) return false;
  // The swap would put anything left in `out` back into the queue, so callers pass an empty deque.
  out.swap(queue_);
  return true;
}

void GdbSession::Dispatch(Entry& entry) {
  if (entry.end) {
    if (ended_) return;
    ended_ = true;
    promptSeen_ = false;
    Reap(2);  // GDB closed its output: it is ending
    if (sink_) sink_->OnGdbEnded();
    return;
  }
  const MiRecord& r = entry.record;
  switch (r.type) {
    case MiRecordType::prompt:
      promptSeen_ = true;
      // A prompt counts for the waiting command only after its reply; one left over from earlier
      // output is ignored.
      if (reply_) promptAfterReply_ = true;
      break;
    case MiRecordType::result:
      promptSeen_ = false;
      // Copied, not moved, as the sink gets the same record below. A late reply to a timed-out
      // command carries another token, so it reaches the sink but never passes for the current
      // reply.
      if (pendingToken_ != 0 && r.hasToken && r.token == pendingToken_ && !reply_) reply_ = r;
      break;
    case MiRecordType::exec:
      promptSeen_ = false;
      break;
    default:
      break;
  }
  if (sink_) sink_->OnRecord(r);
}

std::size_t GdbSession::ProcessPending() {
  std::size_t count = 0;
  std::deque<Entry> batch;
  while (TakeEntries(batch, 0)) {
    while (!batch.empty()) {
      Entry e = std::move(batch.front());
      batch.pop_front();
      Dispatch(e);
      ++count;
    }
  }
  return count;
}

// Tests `done` before handling anything, so a condition that already holds takes no records. Once
// time is up, records already queued are still handled before it gives up.
bool GdbSession::WaitFor(const std::function<bool()>& done, double timeoutSeconds) {
  auto deadline = DeadlineAfter(timeoutSeconds);
  std::deque<Entry> batch;
  while (true) {
    if (done()) return true;
    if (batch.empty()) {
      if (ended_) return false;
      int left = MillisecondsLeft(deadline);
      if (!TakeEntries(batch, left)) {
        if (left == 0) return done();
        continue;
      }
    }
    Entry e = std::move(batch.front());
    batch.pop_front();
    Dispatch(e);
    if (!batch.empty() && done()) {
      // Leave the rest queued, in front of anything newer.
      std::lock_guard lock(queueMutex_);
      // Goes from the back to keep the order: with B and C left, C is pushed to the front, then B,
      // giving B, C and then newer entries.
      while (!batch.empty()) {
        queue_.push_front(std::move(batch.back()));
        batch.pop_back();
      }
      return true;
    }
  }
}

bool GdbSession::WaitForPrompt(double timeoutSeconds) {
  // Cleared first, so a prompt dispatched earlier does not satisfy the wait.
  promptSeen_ = false;
  return WaitFor([this] { return promptSeen_; }, timeoutSeconds);
}

CommandReply GdbSession::Execute(std::string_view command, double timeoutSeconds) {
  CommandReply result;
  if (!pipe_ || ended_) return result;  // noGdb
  if (HasControlCharacters(command)) {
    result.status = CommandStatus::refused;
    return result;
  }
  if (timeoutSeconds <= 0) timeoutSeconds = defaultTimeout_;
  std::uint64_t token = nextToken_++;
  // A command sent from inside a record handler must not lose the outer one's reply.
  auto savedToken = pendingToken_;
  auto savedReply = std::move(reply_);
  bool savedPrompt = promptAfterReply_;
  pendingToken_ = token;
  reply_.reset();
  promptAfterReply_ = false;
  promptSeen_ = false;

  // Token 7 with "-exec-run" is sent as "7-exec-run" and a line end. A line end inside the command
  // would make it two commands, hence the check for control characters above.
  std::string line = std::to_string(token);
  line += command;
  line += '\n';
  if (!pipe_->Write(line)) {
    result.status = CommandStatus::writeFailed;
  } else {
    // Waits for the prompt as well, so that GDB is ready for the next command on return; an "exit"
    // reply has no prompt after it.
    WaitFor([this] { return reply_ && (promptAfterReply_ || reply_->cls == "exit"); }, timeoutSeconds);
    if (reply_) {
      result.status = StatusOf(*reply_);
      result.record = std::move(*reply_);
    } else {
      result.status = ended_ ? CommandStatus::noGdb : CommandStatus::timedOut;
    }
  }
  pendingToken_ = savedToken;
  reply_ = std::move(savedReply);
  promptAfterReply_ = savedPrompt;
  return result;
}

bool GdbSession::WriteRaw(std::string_view line) {
  if (!pipe_ || ended_) return false;
  return pipe_->Write(line);
}

// Does not set the pending token, so the reply arrives through the sink alone, matched there by
// the returned token.
std::uint64_t GdbSession::Post(std::string_view command) {
  if (!pipe_ || ended_ || HasControlCharacters(command)) return 0;
  std::uint64_t token = nextToken_++;
  std::string line = std::to_string(token);
  line += command;
  line += '\n';
  promptSeen_ = false;
  return pipe_->Write(line) ? token : 0;
}

void GdbSession::StopReader() {
  if (!reader_.joinable()) return;
  // The reader notices the flag after its current read, which waits at most 100 ms.
  stopReader_ = true;
  reader_.join();
}

void GdbSession::Reap(double timeoutSeconds) {
  if (!pipe_ || exitStatus_) return;
  exitStatus_ = pipe_->Wait(static_cast<int>(timeoutSeconds * 1000));
}

std::optional<vardo::sys::ExitStatus> GdbSession::exitStatus() {
  if (!exitStatus_ && pipe_ && ended_) exitStatus_ = pipe_->Wait(0);
  return exitStatus_;
}

void GdbSession::Exit(double timeoutSeconds) {
  if (!pipe_) return;
  // One deadline covers the exit command, the end of output and the process's exit, so a slow step
  // leaves less for the next; termination comes on top of it.
  auto deadline = DeadlineAfter(timeoutSeconds);
  if (!ended_) {
    Execute("-gdb-exit", timeoutSeconds);
    WaitFor([this] { return ended_; }, MillisecondsLeft(deadline) / 1000.0);
  }
  if (!exitStatus_) exitStatus_ = pipe_->Wait(MillisecondsLeft(deadline));
  if (!exitStatus_) {
    pipe_->Terminate(std::chrono::milliseconds(500));
    exitStatus_ = pipe_->exitStatus();
  }
  // The reader must be joined before the pipe it reads from is released, and its last records are
  // then dispatched, including the end marker if it was not handled yet.
  StopReader();
  ProcessPending();
  pipe_.reset();
  pid_ = 0;
}

void GdbSession::Kill(std::chrono::milliseconds grace) {
  if (!pipe_) return;
  pipe_->Terminate(grace);
  exitStatus_ = pipe_->exitStatus();
  StopReader();
  ProcessPending();
  pipe_.reset();
  pid_ = 0;
}

}  // namespace vide::mi
