/*
 * Runs a program under valgrind and turns what it writes into a queue of items for the owner
 * thread. CreateLogFile must come first, then ValgrindCommandLine can name that log and Start
 * launches the process with two threads. LogMain follows the log through a ValgrindLogFilter,
 * while TargetMain reads the program's output or, on a terminal, only watches for its end. Both
 * hand items to Push, and the owner collects them with Take. The queue, the ready flag and the
 * wake-up function are shared under mutex_, while stop_ and targetEnded_ are atomics that steer
 * the loops.
 */
#include "debugger/engine/valgrind.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "runtime/sys/translate.h"

namespace vide {

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

bool CheckCommandAvailable(std::string_view name, std::string_view pathList) {
  return !name.empty() && !vardo::sys::FindProgramInPath(name, pathList).empty();
}

// Valgrind's options must come before the target file, since whatever follows it belongs to the
// program. --vgdb-error=0 makes valgrind wait for GDB before the program starts. Each user
// argument stays one element, so spaces in it need no quoting.
std::vector<std::string> ValgrindCommandLine(const ValgrindOptions& o, std::string_view logPath) {
  std::vector<std::string> argv = {"valgrind", "--vgdb=yes", "--vgdb-error=0",
                                   "--log-file=" + std::string(logPath), "--leak-check=" + o.leakCheck};
  if (o.redzoneSize >= 0) argv.push_back("--redzone-size=" + std::to_string(o.redzoneSize));
  argv.push_back(std::string("--track-origins=") + (o.trackOrigins ? "yes" : "no"));
  argv.push_back(o.targetFile);
  argv.insert(argv.end(), o.arguments.begin(), o.arguments.end());
  return argv;
}

std::string ValgrindLogFilter::Line(std::string_view line, bool* vgdbReady) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Tested before any filtering, because the lines that carry this text are dropped or replaced
  // further down.
  if (vgdbReady && Contains(line, "vgdb me ...")) *vgdbReady = true;
  // Valgrind's own lines start with its process id between "==" marks.
  std::size_t open = line.find("==");
  std::size_t close = open == std::string_view::npos ? open : line.find("== ", open + 2);
  if (close == std::string_view::npos) return std::string(line) + "\n";
  // For "==1234== Invalid read" the marks are found at 0 and 6, so text starts at 9. It is used
  // only for the decisions; the line returned keeps its process id prefix.
  std::string_view text = line.substr(close + 3);
  if (text.empty()) {
    // Starts out true, so blank lines at the top of the log are dropped. Removed instructions
    // return without resetting it, so the blank lines before and after them still count as one
    // run.
    if (skipBlank_) return {};
    skipBlank_ = true;
    return "\n";
  }
  switch (text.front()) {
    case ' ':
      // How to attach GDB by hand: the debugger did that already.
      if (Contains(text, "/path/to/gdb") || (Contains(text, "target remote | ") && Contains(text, "vgdb --pid=")))
        return {};
      break;
    case '(':
      if (Contains(text, "vgdb me ...")) {
        if (Contains(text, "(action on error) vgdb me ..."))
          return vardo::sys::GetTranslatedString("...breaked on Valgrind error (F5 to resume)\n");
        return {};
      }
      break;
    case '-':
      if (Contains(text, "--pid is optional if only one valgrind process is running")) return {};
      break;
    case 'T':
      if (Contains(text, "TO DEBUG THIS PROCESS USING GDB: start GDB like this")) return {};
      break;
    case 'a':
      if (Contains(text, "and then give GDB the following command")) return {};
      break;
    case 'U': {
      std::size_t hint = line.find("; rerun with -h for copyright info");
      // Cuts line rather than text, because line is what is returned below.
      if (hint != std::string_view::npos) line = line.substr(0, hint);
      break;
    }
    default:
      break;
  }
  skipBlank_ = false;
  return std::string(line) + "\n";
}

// A read can end in the middle of a line. After "==1== a\n==1" the first line is filtered and
// "==1" waits in carry_ for the next call. The consumed part is erased once, after the loop, so
// start stays valid during it.
std::string ValgrindLogFilter::Feed(std::string_view bytes, bool* vgdbReady) {
  std::string out;
  carry_.append(bytes);
  std::size_t start = 0;
  for (std::size_t nl; (nl = carry_.find('\n', start)) != std::string::npos; start = nl + 1)
    out += Line(std::string_view(carry_).substr(start, nl - start), vgdbReady);
  carry_.erase(0, start);
  return out;
}

ValgrindRunner::~ValgrindRunner() {
  // The threads must be joined before the log is closed, as LogMain reads from logFd_.
  Stop();
  if (logFd_ >= 0) close(logFd_);
  if (!logPath_.empty()) unlink(logPath_.c_str());
}

void ValgrindRunner::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

bool ValgrindRunner::CreateLogFile() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "vardoidevglogXXXXXX").string();
  // mkstemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  logFd_ = fd;  // read from the start; valgrind writes through its own descriptor
  logPath_ = name.data();
  return true;
}

bool ValgrindRunner::Start(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options,
                           vardo::sys::PseudoTerminal* terminal, std::string* error) {
  // Refuses a second start, and a start without a log file. pid_ and pipe_ are not reset after a
  // run, so one object serves one run.
  if (pipe_ || pid_ > 0 || logFd_ < 0) return false;
  if (terminal) {
    std::optional<pid_t> pid = terminal->Spawn(argv, options, error);
    if (!pid) return false;
    pid_ = *pid;
    onTerminal_ = true;
  } else {
    pipe_ = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError, argv, options, error);
    if (!pipe_) return false;
    pid_ = pipe_->GetProcessID();
  }
  // Both flags are set before the threads exist, since their loops test them from the first pass.
  stop_ = false;
  targetEnded_ = false;
  logThread_ = std::thread([this] { LogMain(); });
  targetThread_ = std::thread([this] { TargetMain(); });
  return true;
}

void ValgrindRunner::Push(Item item) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    // The function is copied under the lock but called after it is released. Called inside, a
    // wake-up that uses Take or HasPending would block on the mutex its own thread holds.
    wake = wakeUp_;
  }
  cv_.notify_all();
  if (wake) wake();
}

void ValgrindRunner::LogMain() {
  ValgrindLogFilter filter;
  char buffer[4096];
  // The log keeps growing while valgrind runs: poll it, and read what is
  // left once valgrind ended.
  while (true) {
    // Read before the log, not after: if valgrind had already ended and the read then finds
    // nothing, the log is complete. Tested the other way round, lines written between the two
    // steps could be missed.
    bool ended = targetEnded_.load();
    ssize_t n = read(logFd_, buffer, sizeof buffer);
    if (n > 0) {
      bool ready = false;
      std::string text = filter.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), &ready);
      if (ready) {
        std::lock_guard lock(mutex_);
        vgdbReady_ = true;
      }
      if (!text.empty()) Push({Item::logText, std::move(text)});
      // Queued after the text of the same read, so the owner handles those lines before it learns
      // that GDB may attach.
      if (ready) Push({Item::ready, {}});
      continue;
    }
    if (stop_ || ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// Reaps `pid` without waiting; its status once it ended.
std::optional<vardo::sys::ExitStatus> ReapNow(int pid) {
  int st = 0;
  pid_t r;
  // WNOHANG returns 0 while the process still runs; a call interrupted by a signal is repeated.
  do r = waitpid(pid, &st, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  // Also when it was reaped elsewhere: it is gone.
  return r == pid ? vardo::sys::ExitStatusFrom(st) : vardo::sys::ExitStatus{};
}

}  // namespace

void ValgrindRunner::TargetMain() {
  if (onTerminal_) {
    // The terminal's reader shows the output: here only the end is watched.
    std::optional<vardo::sys::ExitStatus> status;
    while (!stop_ && !(status = ReapNow(pid_))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      // WaitForEnd tests terminalStatus_ under this mutex. If stop_ ended the loop first, the
      // status is empty, and Stop reaps the process itself.
      std::lock_guard lock(mutex_);
      terminalStatus_ = status;
      targetEnded_ = static_cast<bool>(status);
    }
    cv_.notify_all();
    if (status) Push({Item::ended, {}});
    return;
  }
  std::string line;
  while (!stop_) {
    // The read time-out lets the loop notice stop_ even while the program prints nothing.
    if (pipe_->GetLine(line, 100)) {
      Push({Item::programLine, line});
      continue;
    }
    if (pipe_->Eof()) break;
  }
  targetEnded_ = true;
  {
    // The flag is set before the lock is taken, so a waiter either sees it in its test or is
    // already waiting when the notification comes. Without the lock the notification could fall
    // between the two and be lost.
    std::lock_guard lock(mutex_);
    cv_.notify_all();
  }
  // An end brought about by Stop is not queued, as the caller of Stop already knows of it.
  if (!stop_) Push({Item::ended, {}});
}

bool ValgrindRunner::vgdbReady() const {
  std::lock_guard lock(mutex_);
  return vgdbReady_;
}

std::vector<ValgrindRunner::Item> ValgrindRunner::Take() {
  std::lock_guard lock(mutex_);
  // Items are moved out and the queue cleared under one lock, so an item is delivered once and
  // none can slip in between.
  std::vector<Item> items(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return items;
}

bool ValgrindRunner::HasPending() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

// Returns nullopt when the time runs out. On a terminal the status comes from TargetMain; with a
// pipe, TargetMain is joined first and the pipe then supplies it.
std::optional<vardo::sys::ExitStatus> ValgrindRunner::WaitForEnd(double timeoutSeconds) {
  if (onTerminal_) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return terminalStatus_.has_value(); });
    return terminalStatus_;
  }
  if (!pipe_) return std::nullopt;
  {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return targetEnded_.load(); }))
      return std::nullopt;
  }
  // The pipe belongs to the reader until it ended.
  if (targetThread_.joinable()) targetThread_.join();
  return pipe_->Wait(static_cast<int>(timeoutSeconds * 1000));
}

// The order matters: once the target thread is joined, the pipe and terminalStatus_ can be used
// here without competing with it. A second call finds nothing left to join or end, so the
// destructor may follow an explicit Stop.
void ValgrindRunner::Stop() {
  stop_ = true;
  // The reader lets go of the pipe within its read time-out.
  if (targetThread_.joinable()) targetThread_.join();
  // A moment's grace: the owner waits here.
  if (pipe_ && pipe_->Running()) pipe_->Terminate(std::chrono::milliseconds(500));
  if (onTerminal_ && pid_ > 0 && !terminalStatus_) {
    // Valgrind leads its own session on the terminal: the whole group goes.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    // Up to 25 checks 20 ms apart give valgrind about half a second to exit after SIGTERM.
    // SIGKILL, which cannot be caught, follows only if it has not.
    for (int i = 0; i < 25 && !(terminalStatus_ = ReapNow(pid_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!terminalStatus_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      while (!(terminalStatus_ = ReapNow(pid_))) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  targetEnded_ = true;
  // Joined last, after the process has ended, so LogMain can still queue what valgrind wrote while
  // closing down.
  if (logThread_.joinable()) logThread_.join();
}

}  // namespace vide
