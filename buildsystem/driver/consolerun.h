// Programs the user runs (Project > Run) get a terminal of their own: the
// IDE shows what they write and the user types to them. The driver starts
// a program through the IDE's console when one is registered; without one
// (no IDE around it) the program is started detached.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/pty.h"

namespace vide {

class ProgramConsole {
 public:
  virtual ~ProgramConsole() = default;
  // Starts the program on a terminal that the IDE shows; false (with
  // `error`) when it did not start.
  virtual bool RunOnTerminal(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options,
                             std::string* error) = 0;
};

// The IDE's console, null for none. Whoever registers one takes it away
// again before it goes.
void SetProgramConsole(ProgramConsole* console);
ProgramConsole* GetProgramConsole();

// One program on its own terminal. Its output and its end are handed to
// the handlers on the threads that see them (the owner posts them on);
// the end comes after all of the output.
class TerminalProgram {
 public:
  using OutputHandler = std::function<void(std::string_view text)>;
  using EndHandler = std::function<void(const vardo::sys::ExitStatus& status)>;

  static std::unique_ptr<TerminalProgram> Start(const std::vector<std::string>& argv,
                                                const vardo::sys::DualPipeOptions& options, OutputHandler onOutput,
                                                EndHandler onEnd, std::string* error = nullptr);
  // Stops watching. A program that still runs loses its terminal (and gets
  // the hang-up a closed terminal gives); it is reaped in the background.
  ~TerminalProgram();
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return !ended_; }
  // What the user typed; the number of bytes the program's terminal took.
  std::size_t Write(std::string_view text);
  bool SendEndOfFile();

 private:
  TerminalProgram() = default;

  std::unique_ptr<vardo::sys::PseudoTerminal> terminal_;
  pid_t pid_ = -1;
  std::thread waiter_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace vide
