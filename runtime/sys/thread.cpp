/*
 * Sleeps, reads a monotonic clock and implements a counting semaphore, where Release adds permits
 * under mutex_ and a successful wait takes one.
 */
#include "runtime/sys/thread.h"

#include <thread>

namespace vardo::sys {

void Sleep(double seconds) {
  if (seconds <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double GetTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Semaphore::Release(int n) {
  {
    std::lock_guard lock(mutex_);
    count_ += n;
  }
  // One permit can satisfy only one waiter; several may satisfy several, so all wake and recheck
  // the count.
  if (n == 1)
    cv_.notify_one();
  else
    cv_.notify_all();
}

void Semaphore::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

bool Semaphore::Wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  // A fixed deadline keeps spurious wakeups from extending the timeout; with zero or less, a
  // permit already there is still taken.
  auto limit = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  if (!cv_.wait_until(lock, limit, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

bool Semaphore::TryWait() {
  std::lock_guard lock(mutex_);
  if (count_ <= 0) return false;
  --count_;
  return true;
}

}  // namespace vardo::sys
