// window_probe PROGRAM [ARGS...]: starts the program (argument vector, no
// shell) and prints the milliseconds until it maps its first top-level
// window on the X display, then ends it. Used to compare IDE start-ups
// under Xvfb; exits 1 when no window appeared within 20 s.
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_probe PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_probe: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "window_probe: cannot start %s\n", argv[1]);
    return 2;
  }
  int result = 1;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.1f\n", ms);
        result = 0;
        goto done;
      }
    }
    poll(&fd, 1, 100);
  }
done:
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  return result;
}
