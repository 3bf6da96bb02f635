// Child processes connected by pipes. A child is always started from an
// argument vector with posix_spawn: there is no shell anywhere in between,
// so no argument text is ever interpreted. The working directory and the
// environment are the child's own; the IDE's are never changed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sys/environment.h"

namespace vardo::sys {

// Mode flags of DualPipeOpen.
enum PipeOpenMode : unsigned {
  pipeReadOutput = 1,  // read the child's standard output
  pipeReadError = 2,   // read its error stream (merged into the output unless separateErrorStream)
  pipeWriteInput = 4,  // write its standard input
  pipeShowWindow = 8,  // no meaning on Linux; ignored
};

struct DualPipeOptions {
  std::string workingDir;                  // "" keeps the IDE's working directory
  std::optional<Environment> environment;  // nullopt: a copy of the IDE's environment
  // With pipeReadError: give the error stream its own pipe (read with
  // Stream::error) instead of merging it into the output in arrival order.
  // Without pipeReadOutput the error stream always has its own pipe.
  bool separateErrorStream = false;
};

// How a child ended.
struct ExitStatus {
  bool exited = false;    // ended through exit(); `code` holds its status
  int code = -1;          // exit status, or 128 + signal when killed (shell convention)
  int signal = 0;         // the signal that ended it, 0 when it exited
  std::string ToString() const;  // "exit code 3", "killed by signal 15 (Terminated)"
};

// The end that a wait status from waitpid() tells.
ExitStatus ExitStatusFrom(int waitStatus);

// One owner drives a pipe. Reading one stream on one thread while another
// thread writes the input (a reader thread beside the GUI thread) is fine;
// everything else belongs to a single thread.
class DualPipe {
 public:
  enum class Stream { output, error };

  ~DualPipe();  // closes the pipes; a child still running is terminated and reaped
  DualPipe(const DualPipe&) = delete;
  DualPipe& operator=(const DualPipe&) = delete;

  pid_t GetProcessID() const { return pid_; }
  // The command as one text with POSIX shell quoting: for logs and tests only.
  const std::string& commandLine() const { return commandLine_; }

  // True when data (or the end of the stream) can be read now; waits up to
  // `timeoutMs` (0: do not wait, -1: wait without limit).
  bool Peek(int timeoutMs = 0, Stream s = Stream::output);
  // True when the stream is closed and everything buffered was read. Never blocks.
  bool Eof(Stream s = Stream::output);

  // Reads one line without its "\n" or "\r\n". Blocks up to `timeoutMs`
  // (-1: no limit). False on time-out (a partial line stays buffered) and
  // at the end of the stream with nothing left. A last line without a line
  // ending is returned when the stream ends.
  bool GetLine(std::string& line, int timeoutMs = -1, Stream s = Stream::output);
  // Never blocks: true with the line when a whole line is there (or the
  // stream ended after a partial one); false otherwise, with `line` set to
  // the partial line read so far (still buffered, not lost).
  bool GetLinePeek(std::string& line, Stream s = Stream::output);
  // Raw bytes: up to `size` bytes, waiting up to `timeoutMs` for the first.
  // Returns the count, 0 at the end of the stream, -1 on time-out or error.
  std::ptrdiff_t Read(void* data, std::size_t size, int timeoutMs = -1, Stream s = Stream::output);
  // Bytes already read from the pipe and not yet handed out.
  std::size_t BufferedBytes(Stream s = Stream::output) const;

  // Writes all of `data` to the child's input. False when there is no input
  // pipe or the child closed it (no SIGPIPE reaches the IDE).
  bool Write(std::string_view data);
  void CloseInput();

  // File descriptors for an external poll loop; -1 when that pipe is absent.
  int outputFd() const { return out_.fd; }
  int errorFd() const { return err_.fd; }
  int inputFd() const { return inFd_; }

  // True while the child has not ended (never blocks).
  bool Running();
  // Waits for the end of the child, up to `timeoutMs` (-1: no limit).
  std::optional<ExitStatus> Wait(int timeoutMs = -1);
  // SIGTERM to the child's process group, SIGKILL after `grace`; reaps it.
  // True once the child has ended.
  bool Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
  // Waits for the end and returns ExitStatus::code (128 + signal when killed).
  int GetExitCode();
  std::optional<ExitStatus> exitStatus() const { return status_; }

 private:
  friend std::unique_ptr<DualPipe> DualPipeOpen(unsigned, const std::vector<std::string>&,
                                                const DualPipeOptions&, std::string*);
  DualPipe() = default;

  struct Channel {
    int fd = -1;
    std::string buffer;     // bytes read; those before `head` are handed out already
    std::size_t head = 0;
    std::size_t scanned = 0;  // no line ending in [head, scanned)
    bool closed = true;     // the pipe reached its end (or never existed)
    std::size_t pending() const { return buffer.size() - head; }
    void Consume(std::size_t n);
  };
  Channel& channel(Stream s) { return s == Stream::error ? err_ : out_; }
  const Channel& channel(Stream s) const { return s == Stream::error ? err_ : out_; }
  // Reads what is there; waits up to timeoutMs for something. False on time-out.
  bool Fill(Channel& c, int timeoutMs);
  bool Reap(bool block);

  pid_t pid_ = -1;
  Channel out_;
  Channel err_;
  int inFd_ = -1;
  std::string commandLine_;
  std::optional<ExitStatus> status_;
};

// Starts argv[0] (searched in the PATH of the child's environment when it
// holds no '/') with `mode` (PipeOpenMode bits). Streams that are not
// requested are connected to /dev/null. The child runs in its own process
// group. Null when it cannot be started; `error` then says why.
std::unique_ptr<DualPipe> DualPipeOpen(unsigned mode, const std::vector<std::string>& argv,
                                       const DualPipeOptions& options = {},
                                       std::string* error = nullptr);

// Starts a program detached, without pipes (all streams on /dev/null, own
// session). The child is reaped in the background. Its pid, or nullopt.
std::optional<pid_t> Execute(const std::vector<std::string>& argv, const DualPipeOptions& options = {},
                             std::string* error = nullptr);
// Opens a document, folder or web address with the desktop's program (xdg-open).
bool ShellOpen(std::string_view target);

// A whole argument vector as a POSIX shell reads it (each word ShellQuote'd),
// for display.
std::string ComposeCommandLine(const std::vector<std::string>& argv);

}  // namespace vardo::sys
