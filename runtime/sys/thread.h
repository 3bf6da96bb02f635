// Time and thread helpers that need no event loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vardo::sys {

// Sleeps the calling thread; fractions of a second are honoured.
void Sleep(double seconds);
// Seconds on a monotonic clock, for measuring how long something took.
double GetTime();

// A counting semaphore whose waits can time out (every wait on another
// process or thread has a limit).
class Semaphore {
 public:
  explicit Semaphore(int initial = 0) : count_(initial) {}
  void Release(int n = 1);
  void Wait();
  // False when the time ran out before the semaphore could be taken.
  bool Wait(double timeoutSeconds);
  bool TryWait();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_;
};

}  // namespace vardo::sys
