#include "runtime/sys/pty.h"

#include "runtime/sys/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vardo::sys {

namespace {

// Where a read may be cut: before a UTF-8 sequence whose last bytes have
// not arrived yet. Bytes that are no UTF-8 at all are passed on as they are.
std::size_t CompleteUtf8Length(std::string_view s) {
  std::size_t n = s.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned char c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

}  // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open(std::string* error) {
  auto fail = [&](const std::string& what, int err) -> std::unique_ptr<PseudoTerminal> {
    if (error) *error = ErrnoText(what, err);
    return nullptr;
  };
  std::unique_ptr<PseudoTerminal> t(new PseudoTerminal);
  // Never the IDE's controlling terminal; never inherited by its children.
  t->master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t->master_ < 0) return fail("cannot open a pseudo-terminal", errno);
  if (grantpt(t->master_) != 0 || unlockpt(t->master_) != 0) return fail("cannot unlock the pseudo-terminal", errno);
  char name[128];
  if (ptsname_r(t->master_, name, sizeof name) != 0) return fail("cannot name the pseudo-terminal", errno);
  t->slavePath_ = name;
  t->slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t->slave_ < 0) return fail("cannot open " + t->slavePath_, errno);
  termios mode;
  if (tcgetattr(t->slave_, &mode) == 0) {
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(t->slave_, TCSANOW, &mode);
  }
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ioctl(t->slave_, TIOCSWINSZ, &size);
  int flags = fcntl(t->master_, F_GETFL);
  if (flags < 0 || fcntl(t->master_, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("cannot set up the pseudo-terminal", errno);
  return t;
}

PseudoTerminal::~PseudoTerminal() {
  StopReader();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

bool PseudoTerminal::ReadAvailable() {
  std::lock_guard lock(readMutex_);
  bool any = false;
  char buffer[4096];
  while (true) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: nothing more now (EIO: no program holds the terminal)
    any = true;
    carry_.append(buffer, static_cast<std::size_t>(n));
    bytesRead_.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
  }
  if (carry_.empty()) return any;
  std::size_t whole = CompleteUtf8Length(carry_);
  if (whole > 0 && onOutput_) {
    std::string text = carry_.substr(0, whole);
    carry_.erase(0, whole);
    onOutput_(text);
  }
  return any;
}

void PseudoTerminal::StartReader(OutputHandler onOutput) {
  StopReader();
  {
    std::lock_guard lock(readMutex_);
    onOutput_ = std::move(onOutput);
  }
  stop_ = false;
  // The thread that stops the reader (the GUI's, when a program has ended)
  // wakes it rather than wait out its poll.
  if (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  reader_ = std::thread([this] {
    while (!stop_.load(std::memory_order_relaxed)) {
      pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // A bounded wait, so that a stop request is seen without a wake pipe too.
      int r = poll(p, wake_[0] >= 0 ? 2 : 1, 100);
      if (r < 0 && errno != EINTR) break;
      if (r > 0 && p[0].revents && !ReadAvailable() && (p[0].revents & (POLLHUP | POLLERR)))
        usleep(20000);  // nobody holds the slave side yet
    }
  });
}

void PseudoTerminal::Drain(bool ended) {
  if (master_ >= 0) ReadAvailable();
  if (ended) FlushUnfinished();
}

void PseudoTerminal::FlushUnfinished() {
  std::lock_guard lock(readMutex_);
  // One replacement character for the one sequence cut short, as decoders do.
  if (!carry_.empty() && onOutput_) onOutput_("\xEF\xBF\xBD");
  carry_.clear();
}

void PseudoTerminal::StopReader() {
  if (reader_.joinable()) {
    stop_ = true;
    if (wake_[1] >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
    }
    reader_.join();
    char drain[16];
    while (wake_[0] >= 0 && read(wake_[0], drain, sizeof drain) > 0) {
    }
  }
  Drain(true);
}

std::size_t PseudoTerminal::Write(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(master_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: the program's input is full
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool PseudoTerminal::SendEndOfFile() {
  termios mode;
  char eof = 4;  // ^D
  if (tcgetattr(slave_, &mode) == 0 && mode.c_cc[VEOF] != _POSIX_VDISABLE) eof = static_cast<char>(mode.c_cc[VEOF]);
  return Write(std::string_view(&eof, 1)) == 1;
}

std::optional<pid_t> PseudoTerminal::Spawn(const std::vector<std::string>& argv, const DualPipeOptions& options,
                                           std::string* error) {
  SpawnRequest req;
  req.argv = &argv;
  req.options = &options;
  req.terminal = slavePath_.c_str();
  req.newSession = true;
  return SpawnChild(req, error);
}

}  // namespace vardo::sys
