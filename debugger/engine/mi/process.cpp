#include "debugger/engine/mi/process.h"
#include "runtime/sys/text.h"

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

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

bool Process_Halt(int processId) {
  if (processId <= 0) return false;
  return kill(static_cast<pid_t>(processId), SIGSTOP) == 0;
}

bool Process_KeepsSignalFromDebugger(int processId, int signalNumber) {
  if (processId <= 0 || signalNumber < 1 || signalNumber > 64) return false;
  const std::string tasks = "/proc/" + std::to_string(processId) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return false;
  const std::uint64_t bit = std::uint64_t{1} << (signalNumber - 1);
  int threads = 0, blocking = 0;
  bool waits = false;
  while (dirent* entry = readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const std::string task = tasks + "/" + entry->d_name;
    ++threads;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigBlk:", 0) == 0) {
        if (std::strtoull(line.c_str() + 7, nullptr, 16) & bit) ++blocking;
        break;
      }
    // A thread in sigwait has the signals it waits for unblocked while it
    // waits, and takes them without a stop the debugger would see.
    std::ifstream call(task + "/syscall");
    long number = -1;
    if (call >> number && number == SYS_rt_sigtimedwait) waits = true;
  }
  closedir(dir);
  return threads > 0 && (waits || blocking == threads);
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

namespace {

// The few calls of the X protocol library this needs, looked up at run time:
// the core links no display library, and a host without X has none. The
// structures are the protocol's own layouts, as far as they are read here.
struct Xcb {
  struct Connection;
  struct Cookie {
    unsigned int sequence;
  };
  struct Screen {
    std::uint32_t root;
  };
  struct ScreenIterator {
    Screen* data;
    int rem;
    int index;
  };
  struct AtomReply {
    std::uint8_t responseType, pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t atom;
  };
  struct PropertyReply;
  struct TreeReply;
  struct ClientMessage {
    std::uint8_t responseType;  // 33
    std::uint8_t format;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t type;
    std::uint32_t data32[5];
  };
  static_assert(sizeof(ClientMessage) == 32);

  Connection* (*connect)(const char*, int*) = nullptr;
  int (*hasError)(Connection*) = nullptr;
  void (*disconnect)(Connection*) = nullptr;
  const void* (*getSetup)(Connection*) = nullptr;
  ScreenIterator (*rootsIterator)(const void*) = nullptr;
  Cookie (*internAtom)(Connection*, std::uint8_t, std::uint16_t, const char*) = nullptr;
  AtomReply* (*internAtomReply)(Connection*, Cookie, void**) = nullptr;
  Cookie (*getProperty)(Connection*, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) = nullptr;
  PropertyReply* (*getPropertyReply)(Connection*, Cookie, void**) = nullptr;
  void* (*propertyValue)(const PropertyReply*) = nullptr;
  int (*propertyLength)(const PropertyReply*) = nullptr;
  Cookie (*queryTree)(Connection*, std::uint32_t) = nullptr;
  TreeReply* (*queryTreeReply)(Connection*, Cookie, void**) = nullptr;
  std::uint32_t* (*treeChildren)(const TreeReply*) = nullptr;
  int (*treeChildrenLength)(const TreeReply*) = nullptr;
  Cookie (*configureWindow)(Connection*, std::uint32_t, std::uint16_t, const void*) = nullptr;
  Cookie (*sendEvent)(Connection*, std::uint8_t, std::uint32_t, std::uint32_t, const char*) = nullptr;
  int (*flush)(Connection*) = nullptr;
  bool loaded = false;

  static const Xcb& Get() {
    static const Xcb xcb = [] {
      Xcb x;
      void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
      if (!lib) return x;
      auto bind = [lib](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        return fn != nullptr;
      };
      x.loaded = bind(x.connect, "xcb_connect") && bind(x.hasError, "xcb_connection_has_error") &&
                 bind(x.disconnect, "xcb_disconnect") && bind(x.getSetup, "xcb_get_setup") &&
                 bind(x.rootsIterator, "xcb_setup_roots_iterator") && bind(x.internAtom, "xcb_intern_atom") &&
                 bind(x.internAtomReply, "xcb_intern_atom_reply") && bind(x.getProperty, "xcb_get_property") &&
                 bind(x.getPropertyReply, "xcb_get_property_reply") &&
                 bind(x.propertyValue, "xcb_get_property_value") &&
                 bind(x.propertyLength, "xcb_get_property_value_length") && bind(x.queryTree, "xcb_query_tree") &&
                 bind(x.queryTreeReply, "xcb_query_tree_reply") && bind(x.treeChildren, "xcb_query_tree_children") &&
                 bind(x.treeChildrenLength, "xcb_query_tree_children_length") &&
                 bind(x.configureWindow, "xcb_configure_window") && bind(x.sendEvent, "xcb_send_event") &&
                 bind(x.flush, "xcb_flush");
      return x;  // the library stays loaded for the program's life
    }();
    return xcb;
  }
};

constexpr std::uint32_t kAtomCardinal = 6;
constexpr std::uint32_t kAtomWindow = 33;
constexpr std::uint16_t kConfigStackMode = 64;
constexpr std::uint32_t kStackAbove = 0;
constexpr std::uint32_t kSubstructureNotifyAndRedirect = (1u << 19) | (1u << 20);

std::uint32_t Atom(const Xcb& x, Xcb::Connection* c, const char* name) {
  Xcb::AtomReply* r = x.internAtomReply(c, x.internAtom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
  std::uint32_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}

// The 32-bit values of a property; empty when the window has none (or is gone).
std::vector<std::uint32_t> Property(const Xcb& x, Xcb::Connection* c, std::uint32_t window, std::uint32_t property,
                                    std::uint32_t type) {
  std::vector<std::uint32_t> values;
  Xcb::PropertyReply* r = x.getPropertyReply(c, x.getProperty(c, 0, window, property, type, 0, 4096), nullptr);
  if (!r) return values;
  int bytes = x.propertyLength(r);
  auto* data = static_cast<const std::uint32_t*>(x.propertyValue(r));
  if (data && bytes > 0) values.assign(data, data + bytes / 4);
  std::free(r);
  return values;
}

}  // namespace

int Process_RaiseWindows(int processId, const char* display) {
  const Xcb& x = Xcb::Get();
  if (!x.loaded || processId <= 0) return -1;
  Xcb::Connection* c = x.connect(display, nullptr);
  if (!c || x.hasError(c)) {
    if (c) x.disconnect(c);
    return -1;
  }
  int raised = 0;
  const std::uint32_t pidAtom = Atom(x, c, "_NET_WM_PID");
  const std::uint32_t clientList = Atom(x, c, "_NET_CLIENT_LIST");
  const std::uint32_t activeWindow = Atom(x, c, "_NET_ACTIVE_WINDOW");
  const Xcb::ScreenIterator screens = x.rootsIterator(x.getSetup(c));
  if (pidAtom && screens.rem > 0 && screens.data) {
    const std::uint32_t root = screens.data->root;  // the default screen's
    // A window manager lists the clients; without one they are the root's children.
    std::vector<std::uint32_t> windows;
    if (clientList) windows = Property(x, c, root, clientList, kAtomWindow);
    const bool managed = !windows.empty();
    if (!managed)
      if (Xcb::TreeReply* tree = x.queryTreeReply(c, x.queryTree(c, root), nullptr)) {
        std::uint32_t* children = x.treeChildren(tree);
        windows.assign(children, children + x.treeChildrenLength(tree));
        std::free(tree);
      }
    bool activated = false;
    for (std::uint32_t w : windows) {
      std::vector<std::uint32_t> pid = Property(x, c, w, pidAtom, kAtomCardinal);
      if (pid.empty() || static_cast<int>(pid.front()) != processId) continue;
      if (managed && activeWindow && !activated) {
        Xcb::ClientMessage m{};
        m.responseType = 33;
        m.format = 32;
        m.window = w;
        m.type = activeWindow;
        m.data32[0] = 2;  // asked for by a pager-like tool, not by the window's own program
        x.sendEvent(c, 0, root, kSubstructureNotifyAndRedirect, reinterpret_cast<const char*>(&m));
        activated = true;
      }
      x.configureWindow(c, w, kConfigStackMode, &kStackAbove);
      ++raised;
    }
  }
  x.flush(c);
  x.disconnect(c);
  return raised;
}

void Process_ShowWindows(int processId) {
  const char* display = std::getenv("DISPLAY");
  if (processId <= 0 || !display || !*display) return;
  // Never on the caller's thread: a display that does not answer must not
  // hold up the debugger.
  std::thread([processId] { Process_RaiseWindows(processId, nullptr); }).detach();
}

}  // namespace vide::mi
