/*
 * Runs a program on a pseudo terminal, with one thread that polls for its end. Output goes to
 * onOutput through the terminal's reader, and onEnd follows once the remaining output is drained.
 * The destructor stops the waiter before the reader because the waiter uses the terminal.
 */
#include "buildsystem/driver/consolerun.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>

namespace vide {

namespace sys = vardo::sys;

namespace {

// Atomic, so it can be set and read from different threads; the console is not owned.
std::atomic<ProgramConsole*> programConsole{nullptr};

}  // namespace

void SetProgramConsole(ProgramConsole* console) { programConsole = console; }
ProgramConsole* GetProgramConsole() { return programConsole; }

std::unique_ptr<TerminalProgram> TerminalProgram::Start(const std::vector<std::string>& argv,
                                                        const sys::DualPipeOptions& options, OutputHandler onOutput,
                                                        EndHandler onEnd, std::string* error) {
  std::unique_ptr<TerminalProgram> p(new TerminalProgram);
  p->terminal_ = sys::PseudoTerminal::Open(error);
  if (!p->terminal_) return nullptr;
  // The reader starts before the program does, so early output has a consumer.
  p->terminal_->StartReader(std::move(onOutput));
  std::optional<pid_t> pid = p->terminal_->Spawn(argv, options, error);
  if (!pid) return nullptr;
  p->pid_ = *pid;
  TerminalProgram* self = p.get();
  p->waiter_ = std::thread([self, onEnd = std::move(onEnd)] {
    int st = 0;
    while (!self->stop_) {
      pid_t r = waitpid(self->pid_, &st, WNOHANG);
      if (r < 0 && errno == EINTR) continue;
      // Any other waitpid error also ends the wait, and onEnd then gets a default ExitStatus.
      if (r == self->pid_ || r < 0) {
        self->ended_ = true;
        // Everything it wrote is in the terminal now: that goes first.
        self->terminal_->Drain(true);
        // Runs on the waiter thread, so the handler must not destroy this object: the destructor
        // joins that thread.
        if (onEnd) onEnd(r == self->pid_ ? sys::ExitStatusFrom(st) : sys::ExitStatus{});
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  return p;
}

TerminalProgram::~TerminalProgram() {
  stop_ = true;
  if (waiter_.joinable()) waiter_.join();
  if (terminal_) terminal_->StopReader();
  if (pid_ > 0 && !ended_) {
    pid_t child = pid_;
    // A program still running is not killed here. The detached thread holds only the pid and reaps
    // it later, so no zombie stays.
    std::thread([child] {
      int st;
      while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

std::size_t TerminalProgram::Write(std::string_view text) { return terminal_ ? terminal_->Write(text) : 0; }

bool TerminalProgram::SendEndOfFile() { return terminal_ && terminal_->SendEndOfFile(); }

}  // namespace vide
