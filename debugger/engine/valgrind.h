// The program under valgrind's memory checker, with GDB attached through
// valgrind's vgdb bridge. Valgrind is started with an argument vector (no
// shell); its log goes to a temporary file that one thread follows, and
// the program's own output is read by another. Both threads only queue
// lines for the owner thread and wake it; the debugger shows them from
// there. Every wait has a time-out.
//
// GDB then attaches with "target remote | vgdb --pid=N": GDB runs that
// pipe through its shell, so the session puts only a plain vgdb path and
// a number there (no user text).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/environment.h"
#include "runtime/sys/pty.h"

namespace vide {

// True when `name` is an executable file in one of the folders of
// `pathList` (':' separated, searched in order, exact name).
bool CheckCommandAvailable(std::string_view name, std::string_view pathList);

struct ValgrindOptions {
  std::string leakCheck = "summary";  // "no", "summary", "yes", "full"
  int redzoneSize = -1;               // negative: valgrind's default
  bool trackOrigins = false;
  std::string targetFile;
  std::vector<std::string> arguments;
};

// valgrind --vgdb=yes --vgdb-error=0 --log-file=<log> --leak-check=<...>
// [--redzone-size=<n>] --track-origins=yes|no <program> <arguments...>
std::vector<std::string> ValgrindCommandLine(const ValgrindOptions& options, std::string_view logPath);

// What of valgrind's log reaches the Debug tab: its own instructions for
// attaching GDB are dropped, runs of blank lines shown as one, the banner's
// closing hint cut off, and the pause at an error announced.
class ValgrindLogFilter {
 public:
  // One line of the log (without its line end). Returns the text for the
  // Debug tab ("" for nothing); `vgdbReady` becomes true at valgrind's
  // "vgdb me ..." line (GDB may attach now).
  std::string Line(std::string_view line, bool* vgdbReady = nullptr);
  // Bytes as they were read: complete lines are filtered, the rest is
  // carried over to the next call.
  std::string Feed(std::string_view bytes, bool* vgdbReady = nullptr);

 private:
  bool skipBlank_ = true;
  std::string carry_;
};

// One valgrind run: the process, its log file and the two reader threads.
class ValgrindRunner {
 public:
  struct Item {
    // ready: valgrind's log said GDB may attach now.
    enum Kind { logText, programLine, ready, ended } kind = logText;
    std::string text;
  };

  ValgrindRunner() = default;
  ~ValgrindRunner();  // ends valgrind when it still runs, joins the threads, removes the log
  ValgrindRunner(const ValgrindRunner&) = delete;
  ValgrindRunner& operator=(const ValgrindRunner&) = delete;

  // Called on a reader thread whenever an item was queued; it must only
  // post to the owner thread.
  void SetWakeUp(std::function<void()> wakeUp);

  // Creates the log file ("vardoidevglog" in the temporary folder).
  bool CreateLogFile();
  const std::string& logPath() const { return logPath_; }
  // Starts valgrind with `argv` (the log file must exist) and both threads.
  // With a terminal, valgrind and the program run on it (the terminal's
  // reader shows the program's output, and the user types to it); without
  // one, the program's output comes through a pipe as programLine items.
  bool Start(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options,
             vardo::sys::PseudoTerminal* terminal = nullptr, std::string* error = nullptr);
  int processId() const { return pid_; }
  // The log said "vgdb me ...": GDB may attach.
  bool vgdbReady() const;
  // Valgrind (with the program) has ended.
  bool ended() const { return targetEnded_.load(); }
  // The queued items, in order.
  std::vector<Item> Take();
  bool HasPending() const;
  // Waits up to `timeoutSeconds` for the end of valgrind; its status.
  std::optional<vardo::sys::ExitStatus> WaitForEnd(double timeoutSeconds);
  // Ends valgrind (and the program) now; joins the threads.
  void Stop();

 private:
  void LogMain();
  void TargetMain();
  void Push(Item item);

  std::unique_ptr<vardo::sys::DualPipe> pipe_;
  int pid_ = 0;
  bool onTerminal_ = false;  // started on a terminal: reaped here, not by a pipe
  std::optional<vardo::sys::ExitStatus> terminalStatus_;
  std::string logPath_;
  int logFd_ = -1;
  std::thread logThread_;
  std::thread targetThread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> targetEnded_{false};

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  bool vgdbReady_ = false;
  std::function<void()> wakeUp_;
};

}  // namespace vide
