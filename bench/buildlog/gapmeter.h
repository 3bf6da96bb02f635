// The longest time the event loop leaves input waiting, for the benches of
// the GUI's answer to floods of output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

namespace vardo::bench {

// The longest time the event loop leaves input waiting: a thread writes a
// byte into a pipe every millisecond, as a window system would hand over
// input, and the GUI thread reads them as it turns. Measured on the wall
// clock and in the GUI thread's own processor time (the first also counts
// the time a busy machine gives to other programs).
class GapMeter {
 public:
  GapMeter() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) std::abort();
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char drain[256];
      while (read(fds_[0], drain, sizeof drain) > 0) {
      }
      Turn();
    });
  }
  ~GapMeter() {
    Stop();
    close(fds_[0]);
    close(fds_[1]);
  }
  void Start() {
    last_ = std::chrono::steady_clock::now();
    lastCpu_ = ThreadCpuMs();
    longest_ = {};
    longestCpu_ = 0;
    notifier_->setEnabled(true);
    running_ = true;
    ticker_ = std::thread([this] {
      while (running_.load()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(fds_[1], &byte, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // Wall and processor milliseconds.
  std::pair<double, double> Stop() {
    if (!running_.exchange(false)) return {0, 0};
    ticker_.join();
    notifier_->setEnabled(false);
    Turn();
    return {std::chrono::duration<double, std::milli>(longest_).count(), longestCpu_};
  }

 private:
  void Turn() {
    const auto now = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuMs();
    longest_ = std::max(longest_, now - last_);
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    last_ = now;
    lastCpu_ = cpu;
  }
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::thread ticker_;
  std::atomic<bool> running_{false};
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
  double lastCpu_ = 0, longestCpu_ = 0;
};

}  // namespace vardo::bench
