// A pseudo-terminal for a program the user runs or debugs. The IDE keeps
// the master side and both ends open for the terminal's whole life, so the
// terminal outlives the programs started on it (a restarted program gets
// the same one) and a program's exit never hangs it up. The program's
// standard input, output and error are the slave side, which is also its
// controlling terminal: it sees isatty() true, its line-buffered output
// arrives as it writes it, and what the user types reaches its input.
//
// Line editing and echo are the terminal's own; only the translation of
// "\n" into "\r\n" on output is turned off, so output arrives as written.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/sys/dualpipe.h"

namespace vardo::sys {

class PseudoTerminal {
 public:
  // Receives the program's output: pieces in the order written, each cut
  // only between whole UTF-8 sequences.
  using OutputHandler = std::function<void(std::string_view text)>;

  // Null (with `error`) when the system gives no terminal.
  static std::unique_ptr<PseudoTerminal> Open(std::string* error = nullptr);
  ~PseudoTerminal();  // stops the reader and closes both sides
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave side's path (/dev/pts/N), what a debugger is told to use.
  const std::string& slavePath() const { return slavePath_; }

  // Starts the thread that reads the terminal; `onOutput` runs on it.
  void StartReader(OutputHandler onOutput);
  // Hands what the terminal holds now to the handler, on the calling
  // thread, in order with the reader's pieces (a program that has ended
  // has all of its output there). After the program's end (`ended`) an
  // unfinished UTF-8 sequence at the end will never be completed: it goes
  // out as U+FFFD.
  void Drain(bool ended = false);
  // Hands over what is left (an unfinished sequence as U+FFFD) and joins the reader.
  void StopReader();
  // How many bytes the terminal has given so far (handed over or held as
  // the start of an unfinished UTF-8 sequence).
  std::size_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

  // Writes what the user typed to the program's input. The number of
  // bytes the terminal took: fewer than given when its input is full
  // (the program does not read); the caller keeps the rest.
  std::size_t Write(std::string_view text);
  // The terminal's end-of-file character: a program that reads its input
  // sees the end of it (after the line typed so far).
  bool SendEndOfFile();

  // Starts argv on the terminal: in a session of its own, with the
  // terminal as controlling terminal and as its three standard streams.
  // The caller reaps it. nullopt (with `error`) when it cannot start.
  std::optional<pid_t> Spawn(const std::vector<std::string>& argv, const DualPipeOptions& options = {},
                             std::string* error = nullptr);

 private:
  PseudoTerminal() = default;
  // Reads what is there without waiting; true when it read anything.
  bool ReadAvailable();
  void FlushUnfinished();

  int master_ = -1;
  int slave_ = -1;  // kept open: the terminal lives until the IDE closes it
  std::string slavePath_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  int wake_[2] = {-1, -1};  // written to end the reader's wait at once
  std::atomic<std::size_t> bytesRead_{0};
  std::mutex readMutex_;  // one reader at a time, so pieces keep their order
  OutputHandler onOutput_;
  std::string carry_;  // an incomplete UTF-8 sequence at the end of a read
};

}  // namespace vardo::sys
