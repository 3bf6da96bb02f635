#include "debugger/engine/mi/process.h"
#include "runtime/sys/text.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vide::mi {

namespace {

std::string_view LastComponent(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The parent id and the short name (comm) from /proc/<pid>/stat; the name
// may hold blanks and brackets, so the last ')' ends it.
bool ReadStat(int pid, int& ppid, std::string& comm) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  auto open = stat.find('(');
  auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  comm = stat.substr(open + 1, close - open - 1);
  // ") S 1234 ..." : state, then the parent id.
  int parsed = 0;
  char state = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parsed) != 2) return false;
  ppid = parsed;
  return true;
}

std::string ExeName(int pid) {
  char buffer[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string_view target(buffer, static_cast<std::size_t>(n));
  // A program replaced on disk shows as "name (deleted)".
  constexpr std::string_view deleted = " (deleted)";
  if (target.size() > deleted.size() && target.substr(target.size() - deleted.size()) == deleted)
    target.remove_suffix(deleted.size());
  return std::string(LastComponent(target));
}

}  // namespace

int Process_GetCurrentProcessId() { return static_cast<int>(getpid()); }

bool Process_Break(int processId) {
  if (processId <= 0) return false;
  // SIGINT, as GDB's own interrupt uses: a SIGTRAP that arrives while GDB
  // steps the program over its own traps (the loader's start-up, a breakpoint
  // being inserted) can be taken for one of them and derail the program.
  return kill(static_cast<pid_t>(processId), SIGINT) == 0;
}

int Process_GetChildExeProcessId(int parentProcessId, std::string_view exeFile) {
  if (parentProcessId <= 0) return 0;
  std::string_view wanted = LastComponent(exeFile);
  if (wanted.empty()) return 0;
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  int exact = 0;
  int fallback = 0;
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (!std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    int pid = std::atoi(name);
    int ppid = 0;
    std::string comm;
    if (pid <= 0 || !ReadStat(pid, ppid, comm) || ppid != parentProcessId) continue;
    std::string exe = ExeName(pid);
    if (exe.empty()) {
      // No access to the link: the kernel's short name (cut at 15 bytes).
      if (!comm.empty() && wanted.substr(0, comm.size()) == comm && (comm.size() >= 15 || comm == wanted)) {
        exact = pid;
        break;
      }
      continue;
    }
    if (exe == wanted) {
      exact = pid;
      break;
    }
    if (!fallback && vardo::sys::EqualsNoCase(exe, wanted)) fallback = pid;
  }
  closedir(dir);
  return exact ? exact : fallback;
}

bool Process_IsChildOf(int processId, int parentProcessId) {
  int ppid = 0;
  std::string comm;
  return processId > 0 && parentProcessId > 0 && ReadStat(processId, ppid, comm) && ppid == parentProcessId;
}

void Process_ShowWindows(int) {}

}  // namespace vide::mi
