/*
 * Starts child programs and carries on a conversation with them over pipes. Both ways of starting,
 * with pipes or detached, go through one spawn routine, which checks the request and sets up the
 * child's descriptors, signals, process group and environment. For a piped child the parent keeps
 * its pipe ends in one object: output is moved from the pipe into a buffer per stream, and the
 * line and block reads take from that buffer. The end of the child is collected once and
 * remembered, and waiting, terminating and asking for the exit code all build on that remembered
 * status.
 */
#include "runtime/sys/dualpipe.h"

#include "runtime/sys/shellquote.h"
#include "runtime/sys/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vardo::sys {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// Remaining milliseconds of a wait that started at `start`; -1 stays "no limit".
int Remaining(int timeoutMs, Clock::time_point start) {
  if (timeoutMs < 0) return -1;
  auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // With a limit of 500 and 120 ms spent this gives 380. Once the limit is passed it gives 0, not
  // a negative number, which poll would take as "wait forever".
  return spent >= timeoutMs ? 0 : timeoutMs - static_cast<int>(spent);
}

// Resets the descriptor to -1, so a second call does nothing; DualPipeOpen counts on this when it
// closes all ends after some are already closed.
void CloseFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

bool SetNonBlocking(int fd) {
  int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}


}  // namespace

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// A killed child gets 128 plus the signal number as its code, as shells report it: signal 9 gives
// 137. `exited` tells this apart from a program that itself returned 137.
ExitStatus ExitStatusFrom(int st) {
  ExitStatus s;
  if (WIFEXITED(st)) {
    s.exited = true;
    s.code = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    s.signal = WTERMSIG(st);
    s.code = 128 + s.signal;
  }
  return s;
}

// The descriptors in the request stay the caller's to close, on success as on failure. `error` is
// written only on failure.
std::optional<pid_t> SpawnChild(const SpawnRequest& req, std::string* error) {
  const auto& argv = *req.argv;
  const auto& options = *req.options;
  auto fail = [&](const std::string& text) -> std::optional<pid_t> {
    if (error) *error = text;
    return std::nullopt;
  };
  if (argv.empty() || argv[0].empty()) return fail("no program to start");
  // The arguments are passed on as C strings, so one holding a NUL would reach the program cut
  // short.
  for (const auto& a : argv)
    if (a.find('\0') != std::string::npos) return fail("an argument holds a NUL character");

  Environment env = options.environment ? *options.environment : Environment::FromProcess();
  // The program is looked up in the child's PATH, not in the IDE's.
  std::string program = argv[0];
  // A name with a slash skips the search. The change of folder happens in the child before the
  // program is loaded, so "./tool" is then looked for in the working folder.
  if (program.find('/') == std::string::npos) {
    program = FindProgramInPath(program, env.Get("PATH").value_or(kDefaultPath));
    if (program.empty()) return fail(ErrnoText("cannot find " + argv[0], ENOENT));
  }
  if (!options.workingDir.empty()) {
    struct stat st;
    if (stat(options.workingDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return fail("the working folder " + options.workingDir + " does not exist");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends are close-on-exec; the duplicate made on 0, 1 or 2 is not, so the child keeps
  // just that one. A negative descriptor connects the stream to /dev/null instead of leaving the
  // parent's own in place.
  auto connect = [&](int fd, int target) {
    if (fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, fd, target);
    else
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  };
  if (req.terminal) {
    // A new session's first terminal becomes its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, req.terminal, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
  } else {
    connect(req.stdinFd, 0);
    connect(req.stdoutFd, 1);
    // This has to follow the connection of stdout, because it duplicates whatever descriptor 1 is
    // at that moment.
    if (req.stderrFd == -2)
      posix_spawn_file_actions_adddup2(&actions, 1, 2);  // merged into the output
    else
      connect(req.stderrFd, 2);
  }
  if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);  // nothing the IDE ignores (SIGPIPE) is inherited
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // A session leader already leads its own process group and may not change it, so a group is
  // requested only without a new session.
  if (req.newSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    flags |= POSIX_SPAWN_SETPGROUP;  // own group, so Terminate reaches grandchildren
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp = env.envp();

  pid_t pid = -1;
  // posix_spawn returns the error number itself, so the message is made from rc and not from
  // errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(ErrnoText("cannot start " + argv[0], rc));
  return pid;
}

std::string ExitStatus::ToString() const {
  if (exited) return "exit code " + std::to_string(code);
  if (signal) {
    const char* name = strsignal(signal);
    return "killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "unknown end";
}

std::string ComposeCommandLine(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) {
    if (!out.empty()) out += ' ';
    out += ShellQuote(a);
  }
  return out;
}

std::unique_ptr<DualPipe> DualPipeOpen(unsigned mode, const std::vector<std::string>& argv,
                                       const DualPipeOptions& options, std::string* error) {
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {inPipe, outPipe, errPipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  bool wantOut = mode & pipeReadOutput;
  bool wantErr = mode & pipeReadError;
  // With output and error both wanted and no separate stream asked for, stderr is merged into the
  // output pipe. Wanted alone, it gets a pipe of its own.
  bool separateErr = wantErr && (options.separateErrorStream || !wantOut);
  if (((mode & pipeWriteInput) && pipe2(inPipe, O_CLOEXEC) != 0) || (wantOut && pipe2(outPipe, O_CLOEXEC) != 0) ||
      (separateErr && pipe2(errPipe, O_CLOEXEC) != 0)) {
    // The message is built before closeAll, since close may overwrite errno.
    if (error) *error = ErrnoText("cannot create a pipe", errno);
    closeAll();
    return nullptr;
  }

  SpawnRequest req;
  req.argv = &argv;
  req.options = &options;
  req.stdinFd = inPipe[0];
  req.stdoutFd = outPipe[1];
  req.stderrFd = separateErr ? errPipe[1] : (wantErr ? -2 : -1);
  auto pid = SpawnChild(req, error);
  // The parent must drop the child's ends: while it held a write end itself, reading the output
  // would never come to an end of stream.
  CloseFd(inPipe[0]);
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (!pid) {
    closeAll();
    return nullptr;
  }

  std::unique_ptr<DualPipe> p(new DualPipe());
  p->pid_ = *pid;
  p->commandLine_ = ComposeCommandLine(argv);
  p->inFd_ = inPipe[1];
  if (outPipe[0] >= 0) {
    SetNonBlocking(outPipe[0]);
    p->out_.fd = outPipe[0];
    p->out_.closed = false;
  }
  if (errPipe[0] >= 0) {
    SetNonBlocking(errPipe[0]);
    p->err_.fd = errPipe[0];
    p->err_.closed = false;
  }
  return p;
}

DualPipe::~DualPipe() {
  // Closing the pipes first shows a child that reads its input the end of it, so it may finish by
  // itself within the short wait below.
  CloseFd(inFd_);
  CloseFd(out_.fd);
  CloseFd(err_.fd);
  if (pid_ > 0 && !status_) {
    // Give a child that is about to end a moment, then stop it.
    if (!Wait(100)) Terminate();
  }
}

// False means that nothing became ready in time or poll failed. True also covers an ended stream,
// so callers look at `closed` and the pending bytes afterwards.
bool DualPipe::Fill(Channel& c, int timeoutMs) {
  if (c.closed || c.fd < 0) return true;
  auto start = Clock::now();
  while (true) {
    pollfd pfd{c.fd, POLLIN, 0};
    int rc = poll(&pfd, 1, Remaining(timeoutMs, start));
    if (rc < 0 && errno == EINTR) continue;
    // A hang-up without data counts as ready too; the read below then finds the end of the stream.
    if (rc <= 0) return false;
    break;
  }
  char chunk[65536];
  std::size_t total = 0;
  // The cap of 1 MiB, checked before each read, keeps a child that writes without pause from
  // holding the caller here.
  while (total < (1u << 20)) {
    ssize_t n = read(c.fd, chunk, sizeof chunk);
    if (n > 0) {
      c.buffer.append(chunk, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of the stream (or an error that ends it just the same).
    c.closed = true;
    CloseFd(c.fd);
    break;
  }
  return true;
}

// True also at the end of the stream, when no more data can come; Eof tells the two cases apart.
bool DualPipe::Peek(int timeoutMs, Stream s) {
  Channel& c = channel(s);
  if (c.pending() || c.closed) return true;
  Fill(c, timeoutMs);
  return c.pending() || c.closed;
}

bool DualPipe::Eof(Stream s) {
  Channel& c = channel(s);
  if (c.pending()) return false;
  if (!c.closed) Fill(c, 0);
  return c.closed && !c.pending();
}

// `head` is the first byte not yet handed out and `scanned` is how far the search for a newline
// has come; head <= scanned <= buffer.size() must hold.
void DualPipe::Channel::Consume(std::size_t n) {
  head += n;
  if (scanned < head) scanned = head;
  if (head == buffer.size()) {
    buffer.clear();
    head = scanned = 0;
  } else if (head >= 65536 && head * 2 >= buffer.size()) {
    // Lines are handed out from the front; drop what was handed out in bulk
    // rather than moving the rest once per line.
    buffer.erase(0, head);
    // With 100000 bytes and head at 70000, 30000 bytes stay, and a scanned of 80000 becomes 10000.
    scanned -= head;
    head = 0;
  }
}

namespace {
// Takes one line out of the channel's buffer; a line without an ending
// counts once the stream has ended.
template <typename Channel>
bool TakeLine(Channel& c, std::string& line) {
  // The search resumes at `scanned`, so a long unfinished line is not searched again from its
  // start with every new piece.
  std::size_t nl = c.buffer.find('\n', c.scanned);
  if (nl == std::string::npos) {
    c.scanned = c.buffer.size();
    if (!c.closed || !c.pending()) return false;
    nl = c.buffer.size();
  }
  // For "ab\r\ncd" the newline is at 3: four bytes are consumed and "ab" is returned. "cd" waits
  // until the stream closes and then counts as a line.
  line.assign(c.buffer, c.head, nl - c.head);
  c.Consume(nl - c.head + (nl < c.buffer.size() ? 1 : 0));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
}  // namespace

bool DualPipe::GetLinePeek(std::string& line, Stream s) {
  Channel& c = channel(s);
  if (c.buffer.find('\n', c.scanned) == std::string::npos) Fill(c, 0);
  if (TakeLine(c, line)) return true;
  // The unfinished line is copied but not consumed, so the next call returns it again with
  // whatever has arrived since.
  line.assign(c.buffer, c.head, std::string::npos);
  return false;
}

bool DualPipe::GetLine(std::string& line, int timeoutMs, Stream s) {
  Channel& c = channel(s);
  auto start = Clock::now();
  line.clear();
  bool first = true;
  while (true) {
    if (TakeLine(c, line)) return true;
    if (c.closed) return false;
    int left = Remaining(timeoutMs, start);
    // The first round always gets to Fill, so a timeout of 0 still picks up what is already in the
    // pipe. On a timeout a partial line stays in the buffer.
    if (left == 0 && !first) return false;
    first = false;
    Fill(c, left);
  }
}

// Returns what is there, up to `size`, without waiting for the full amount; 0 is the end of the
// stream and -1 means no data in time.
std::ptrdiff_t DualPipe::Read(void* data, std::size_t size, int timeoutMs, Stream s) {
  Channel& c = channel(s);
  if (size == 0) return 0;
  if (!c.pending() && !c.closed && !Fill(c, timeoutMs)) return -1;
  if (!c.pending()) return c.closed ? 0 : -1;
  std::size_t n = std::min(size, c.pending());
  std::memcpy(data, c.buffer.data() + c.head, n);
  c.Consume(n);
  return static_cast<std::ptrdiff_t>(n);
}

std::size_t DualPipe::BufferedBytes(Stream s) const { return channel(s).pending(); }

bool DualPipe::Write(std::string_view data) {
  if (inFd_ < 0) return false;
  // A child that closed its input must not kill the IDE with SIGPIPE: block
  // it on this thread for the write and swallow a pending one afterwards.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  bool wasPending = sigismember(&pendingBefore, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  bool ok = true;
  bool gotPipe = false;
  while (!data.empty()) {
    ssize_t n = write(inFd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      gotPipe = errno == EPIPE;
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // The signal is taken while still blocked, as unblocking would deliver it. One that was pending
  // before the write is not ours and stays. The zero timeout returns at once if none was raised.
  if (gotPipe && !wasPending) {
    timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void DualPipe::CloseInput() { CloseFd(inFd_); }

bool DualPipe::Reap(bool block) {
  // A child can be waited for once; after that its pid may be given to another process, so the
  // stored status answers from then on.
  if (status_) return true;
  if (pid_ <= 0) return false;
  int st = 0;
  while (true) {
    pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r == pid_) {
      status_ = ExitStatusFrom(st);
      return true;
    }
    if (r < 0) {
      // Reaped elsewhere: the status is lost but the child is gone.
      status_ = ExitStatus{};
      return true;
    }
    return false;
  }
}

bool DualPipe::Running() { return !Reap(false); }

std::optional<ExitStatus> DualPipe::Wait(int timeoutMs) {
  if (timeoutMs < 0) {
    Reap(true);
    return status_;
  }
  auto start = Clock::now();
  auto pause = std::chrono::microseconds(500);
  while (!Reap(false)) {
    int left = Remaining(timeoutMs, start);
    if (left == 0) return std::nullopt;
    // The pauses double from 0.5 ms to 16 ms and then stay at 20 ms, cut to the time left, so a
    // quick exit is noticed early and a long wait costs little.
    std::this_thread::sleep_for(std::min<std::chrono::microseconds>(pause, std::chrono::milliseconds(left)));
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
  return status_;
}

bool DualPipe::Terminate(std::chrono::milliseconds grace) {
  if (Reap(false)) return true;
  // The negative pid addresses the whole process group; the second call reaches the child itself
  // should it have moved to another group.
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  if (Wait(static_cast<int>(grace.count()))) return true;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  return Wait(10000).has_value();
}

int DualPipe::GetExitCode() {
  auto s = Wait(-1);
  return s ? s->code : -1;
}

std::optional<pid_t> Execute(const std::vector<std::string>& argv, const DualPipeOptions& options,
                             std::string* error) {
  SpawnRequest req;
  req.argv = &argv;
  req.options = &options;
  req.newSession = true;
  auto pid = SpawnChild(req, error);
  if (pid) {
    pid_t child = *pid;
    // Without this wait the ended child would remain a zombie. The thread outlives the call, so it
    // holds its own copy of the pid.
    std::thread([child] {
      int st;
      while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return pid;
}

// True means that xdg-open was started, not that it managed to open the target; its exit status is
// dropped.
bool ShellOpen(std::string_view target) {
  if (target.empty()) return false;
  std::string t(target);
  if (t.front() == '-') t = "./" + t;  // never an option of xdg-open
  return Execute({"xdg-open", t}).has_value();
}

}  // namespace vardo::sys
