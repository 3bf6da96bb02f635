// One GDB process driven through its machine interface. A reader thread
// cuts GDB's output into lines, parses each into an MiRecord and queues it
// for the owner thread; it touches nothing else. The owner thread (the GUI
// thread in the IDE, the test's own thread in tests) hands queued records
// to its sink in order: from ProcessPending, called when the wake-up
// callback says records are waiting (the GUI hooks a queued call there),
// and while it waits for the reply to a command.
//
// Commands go one at a time, each prefixed with its own MI token; a reply
// belongs to the command whose token it carries, so a late reply to a
// command that timed out is never taken for the reply to the next one.
// Every wait has a time-out.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "debugger/engine/mi/mirecord.h"
#include "runtime/sys/dualpipe.h"
#include "runtime/sys/environment.h"

namespace vide::mi {

// Receives GDB's records on the owner thread.
class MiRecordSink {
 public:
  virtual ~MiRecordSink() = default;
  virtual void OnRecord(const MiRecord& record) = 0;
  // GDB's output ended (GDB exited or was lost). Comes once, after the last record.
  virtual void OnGdbEnded() {}
};

struct GdbStartOptions {
  std::string program = "gdb";  // searched in the PATH of `environment`
  std::vector<std::string> arguments = {"-n", "-silent", "--interpreter=mi2"};
  std::string workingDir;                  // "" keeps the IDE's
  std::optional<vardo::sys::Environment> environment;  // nullopt: the IDE's
};

enum class CommandStatus {
  done,      // ^done
  running,   // ^running
  connected, // ^connected
  error,     // ^error
  exit,      // ^exit
  timedOut,  // no reply in time; the command stays in flight
  noGdb,     // no GDB runs (or its output ended)
  refused,   // the command text holds a control character
  writeFailed,
  busy,      // not sent: GDB is not free to answer (the program runs)
};

struct CommandReply {
  CommandStatus status = CommandStatus::noGdb;
  MiRecord record;  // the result record, for the statuses GDB gave
  // GDB answered (done, running, connected, error or exit).
  bool answered() const { return status <= CommandStatus::exit; }
  bool ok() const { return answered() && status != CommandStatus::error; }
};

class GdbSession {
 public:
  GdbSession();
  ~GdbSession();  // ends GDB (see Exit) and the reader thread
  GdbSession(const GdbSession&) = delete;
  GdbSession& operator=(const GdbSession&) = delete;

  void SetSink(MiRecordSink* sink) { sink_ = sink; }
  // Called on the reader thread whenever records were queued, and at the
  // end of GDB's output. It must not call back into the session; post to
  // the owner thread instead.
  void SetWakeUp(std::function<void()> wakeUp);
  // Time-out used for a command given 0 (there is always one). Seconds.
  void SetDefaultTimeout(double seconds) { defaultTimeout_ = seconds; }
  double defaultTimeout() const { return defaultTimeout_; }

  // Starts GDB. False (with `error`) when it cannot be started.
  bool Start(const GdbStartOptions& options, std::string* error = nullptr);
  // A GDB process was started and its output has not ended.
  bool IsOpen() const { return pipe_ != nullptr && !ended_; }
  bool HasProcess() const { return pipe_ != nullptr; }
  pid_t gdbProcessId() const { return pid_; }
  // The command line GDB was started with (for the log).
  std::string commandLine() const;

  // Sends one command and waits up to `timeoutSeconds` (0: the default)
  // for its result record and the prompt after it; the records that come
  // meanwhile go to the sink in order.
  CommandReply Execute(std::string_view command, double timeoutSeconds = 0);
  // Writes a line straight to GDB without a token or a wait ("-gdb-exit").
  bool WriteRaw(std::string_view line);
  // Sends one command with its token and returns at once; its reply comes
  // to the sink like any record. The token, 0 when nothing was sent.
  std::uint64_t Post(std::string_view command);

  // Hands the queued records to the sink; the number handed over.
  std::size_t ProcessPending();
  // Hands records over as they come until `done` holds (checked after each
  // record and at the start), the time runs out or GDB's output ends.
  // True when `done` held.
  bool WaitFor(const std::function<bool()>& done, double timeoutSeconds);
  // Waits for the next prompt (GDB's first, after Start).
  bool WaitForPrompt(double timeoutSeconds);
  // GDB's prompt was the last record handed over (GDB is idle).
  bool promptSeen() const { return promptSeen_; }
  // Queued records waiting for ProcessPending.
  bool HasPending() const;
  // The token the next command will carry.
  std::uint64_t nextToken() const { return nextToken_; }

  // Orderly end: "-gdb-exit", then waits up to `timeoutSeconds` for GDB to
  // end; a GDB that does not is terminated. The reader thread is joined.
  void Exit(double timeoutSeconds = 5);
  // Ends GDB at once: SIGTERM, SIGKILL after `grace`, join, reap.
  void Kill(std::chrono::milliseconds grace = std::chrono::milliseconds(500));
  // How GDB ended; nullopt while it runs.
  std::optional<vardo::sys::ExitStatus> exitStatus();

 private:
  struct Entry {
    MiRecord record;
    bool end = false;
  };
  void ReaderMain();
  void Push(std::vector<Entry>& batch);
  // Takes the queued entries; waits up to `timeoutMs` for one when none is queued.
  bool TakeEntries(std::deque<Entry>& out, int timeoutMs);
  void Dispatch(Entry& entry);
  void StopReader();
  void Reap(double timeoutSeconds);

  std::unique_ptr<vardo::sys::DualPipe> pipe_;
  pid_t pid_ = 0;
  std::thread reader_;
  std::atomic<bool> stopReader_{false};
  std::function<void()> wakeUp_;
  std::mutex wakeMutex_;  // guards wakeUp_ against SetWakeUp while the reader calls it

  mutable std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<Entry> queue_;

  MiRecordSink* sink_ = nullptr;
  double defaultTimeout_ = 30;
  std::uint64_t nextToken_ = 1;
  bool ended_ = false;       // the end of GDB's output was handed over
  bool promptSeen_ = false;
  // The command waiting for its reply.
  std::uint64_t pendingToken_ = 0;
  std::optional<MiRecord> reply_;
  bool promptAfterReply_ = false;
  std::optional<vardo::sys::ExitStatus> exitStatus_;
};

}  // namespace vide::mi
