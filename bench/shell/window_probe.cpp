// window_probe [--settle] PROGRAM [ARGS...]: starts the program (argument
// vector, no shell) and prints the milliseconds until it maps its first
// top-level window on the X display, then ends it. Used to compare IDE
// start-ups under Xvfb; exits 1 when no window appeared within 20 s.
//
// With --settle it waits on after the window is mapped until the program
// has used no more than a clock tick of processor time for a second (or
// 60 s have passed) and prints one line "MAP_MS SETTLED_MS RSS_KB PEAK_RSS_KB": when the window
// was mapped, when the program last worked (its start-up and the filling of
// its windows done), and its resident and peak resident memory then, read
// from /proc. Only the program itself is measured, not its children. The
// program's output goes to /dev/null.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// User and system time of the process in clock ticks; -1 when it is gone.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return -1;
  const std::size_t close = text.rfind(')');  // the command may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return utime + stime;
}

// A "VmRSS:"-style line of /proc/PID/status in kB.
long StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  bool settle = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--settle") == 0) {
    settle = true;
    first = 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: window_probe [--settle] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_probe: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto start = Clock::now();
  pid_t pid = 0;
  // The program's own output would mix with the figures.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid, argv[first], &quiet, nullptr, argv + first, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "window_probe: cannot start %s\n", argv[first]);
    return 2;
  }
  int result = 1;
  double mapMs = -1;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  while (mapMs < 0 && Clock::now() - start < std::chrono::seconds(20)) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        mapMs = Ms(start, Clock::now());
        break;
      }
    }
    if (mapMs < 0) poll(&fd, 1, 100);
  }
  if (mapMs >= 0 && !settle) {
    std::printf("%.1f\n", mapMs);
    result = 0;
  } else if (mapMs >= 0) {
    // Settled: at most one clock tick of processor time in the last second
    // (a blinking caret costs that much). The work ended with the last tick
    // before that quiet second.
    std::vector<std::pair<Clock::time_point, long long>> rises;  // when ticks went up, and by how much
    long long ticks = CpuTicks(pid);
    auto lastWork = Clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto now = Clock::now();
      const long long t = CpuTicks(pid);
      if (t < 0) break;
      if (t > ticks) rises.emplace_back(now, t - ticks);
      ticks = t;
      long long recent = 0;
      for (const auto& r : rises)
        if (now - r.first < std::chrono::seconds(1)) recent += r.second;
        else lastWork = r.first;
      if ((recent <= 1 && now - start > std::chrono::milliseconds(static_cast<long>(mapMs)) + std::chrono::seconds(1)) ||
          now - start > std::chrono::seconds(60))
        break;
      while (XPending(display)) {  // keep the display's queue short
        XEvent event;
        XNextEvent(display, &event);
      }
    }
    if (rises.empty() || lastWork < start) lastWork = start + std::chrono::microseconds(static_cast<long>(mapMs * 1000));
    std::printf("%.1f %.1f %ld %ld\n", mapMs, Ms(start, lastWork), StatusKb(pid, "VmRSS:"), StatusKb(pid, "VmHWM:"));
    result = ticks >= 0 ? 0 : 1;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  return result;
}
