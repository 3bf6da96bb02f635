// What the tests see of the processes a debugging session starts.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vide::test {

// A process that still runs (not gone, not a zombie).
inline bool Alive(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Whether a process that was killed has gone within `seconds`: SIGKILL takes
// effect when the process next runs, which a loaded machine can delay.
inline bool Gone(int pid, int seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Alive(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vide::test
