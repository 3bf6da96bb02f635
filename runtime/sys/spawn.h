#pragma once
// The one way the platform layer starts a child (used by the pipes and the
// pseudo-terminal): arguments checked, the program looked up in the child's
// PATH, the signal mask and dispositions reset. Not for use outside runtime/sys.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/sys/dualpipe.h"

namespace vardo::sys {

struct SpawnRequest {
  const std::vector<std::string>* argv = nullptr;
  const DualPipeOptions* options = nullptr;
  int stdinFd = -1;  // child ends; -1: /dev/null
  int stdoutFd = -1;
  int stderrFd = -1;  // -2: merged into the output
  // A terminal opened as the child's standard streams; with `newSession` it
  // becomes the session's controlling terminal. The fds above are then unused.
  const char* terminal = nullptr;
  bool newSession = false;
};

std::optional<pid_t> SpawnChild(const SpawnRequest& req, std::string* error);

std::string ErrnoText(const std::string& what, int err);

}  // namespace vardo::sys
