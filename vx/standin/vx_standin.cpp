// The set-up entry points of libvx.so, each recording its call so tests can
// see what reached the library, then handing it on to the library's state
// (vx_entries.cpp has the rest). Built without VX_STANDIN_PARTIAL it has
// them all; with it, SetImports, SetActiveDesigner and PassArg are left out.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/sys/shellquote.h"
#include "vx/standin/handles.h"
#include "vx/vxapi.h"

namespace {

std::string& Log() {
  static std::string log;
  return log;
}
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(LogLock());
  Log() += line;
  Log() += '\n';
}

std::string Pointer(const void* p) {
  if (!p) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

}  // namespace

extern "C" {

// Test hooks: the calls recorded so far (PassArg is recorded when it
// fills a buffer, not when it is only asked for the length), one per line, and clearing them.
VX_API const char* VxStandin_CallLog(void) {
  std::lock_guard<std::mutex> hold(LogLock());
  return Log().c_str();
}
VX_API void VxStandin_ResetLog(void) {
  std::lock_guard<std::mutex> hold(LogLock());
  Log().clear();
}

VX_API void SetInIDE(int inIDE) {
  Record("SetInIDE " + std::to_string(inIDE));
  vx::State().inIDE = inIDE != 0;
}

VX_API void SetSourceDirs(const char* const* dirs, size_t count) {
  vx::State().sourceDirs.clear();
  if (!dirs) return Record("SetSourceDirs null");
  std::string line = "SetSourceDirs";
  for (size_t i = 0; i < count; ++i) {
    line += std::string(" [") + (dirs[i] ? dirs[i] : "") + "]";
    vx::State().sourceDirs.emplace_back(dirs[i] ? dirs[i] : "");
  }
  Record(line);
}

VX_API void SetPrivateModule(VxModule* module) {
  Record("SetPrivateModule " + Pointer(module));
  vx::State().privateModule = vxabi::M(module);
}
VX_API void SetCurrentContext(VxContext* context) {
  Record("SetCurrentContext " + Pointer(context));
  vx::State().currentContext = vxabi::C(context);
}
VX_API void SetTopContext(VxContext* context) {
  Record("SetTopContext " + Pointer(context));
  vx::State().topContext = vxabi::C(context);
}
VX_API void SetGlobalContext(VxContext* context) {
  Record("SetGlobalContext " + Pointer(context));
  vx::State().globalContext = vxabi::C(context);
}
VX_API void SetDefines(VxList* list) {
  Record("SetDefines " + Pointer(list));
  vx::State().defines = vxabi::IsLiveList(list) && list->kind == 0 ? &list->defines : nullptr;
}

#ifndef VX_STANDIN_PARTIAL
VX_API void SetImports(VxList* list) {
  Record("SetImports " + Pointer(list));
  vx::State().imports = vxabi::IsLiveList(list) && list->kind == 1 ? &list->imports : nullptr;
}
VX_API void SetActiveDesigner(VxDesigner* designer) { Record("SetActiveDesigner " + Pointer(designer)); }

VX_API size_t PassArg(char* output, size_t size, const char* argument) {
  std::string word = vardo::sys::ShellQuote(argument ? argument : "");
  if (output && size > 0) {
    Record("PassArg " + std::string(argument ? argument : ""));
    size_t n = word.size() < size - 1 ? word.size() : size - 1;
    std::memcpy(output, word.data(), n);
    output[n] = '\0';
  }
  return word.size();
}
#endif

}  // extern "C"
