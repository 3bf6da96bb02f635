// Shared pieces of the MI tests: a temporary folder, compiling a C fixture
// with the real gcc, and a host that records what the session shows.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/engine/mi/debuggersession.h"
#include "runtime/sys/dualpipe.h"

namespace vide::mi::test {

// VARDO_TEST_FIXTURES has to be defined outside this header; FixturePath("a.c") then gives that
// folder followed by /gdb/a.c.
inline std::string FixturePath(std::string_view name) {
  return std::string(VARDO_TEST_FIXTURES) + "/gdb/" + std::string(name);
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardo-mi-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable,
    // null-terminated copy of the pattern. If it fails, path_ stays empty.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // An empty path_ means no folder was made, so nothing is removed. The error_code overload
    // reports a failed removal through ec, which is dropped, instead of throwing from a
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// gcc -g -O0 -o <out> <source>; "" on failure.
inline std::string CompileFixture(std::string_view source, const std::string& out) {
  std::string error;
  auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError,
                                    {"gcc", "-g", "-O0", "-o", out, std::string(source)}, {}, &error);
  if (!p) return {};
  std::string line;
  // The compiler's messages are read and dropped before Wait, so that gcc cannot block on a full
  // pipe.
  while (p->GetLine(line, 30000)) {
  }
  auto status = p->Wait(30000);
  // The path is returned only if a status arrived, gcc exited by itself and its code was 0.
  return status && status->exited && status->code == 0 ? out : std::string();
}

// Text is appended to strings and plain notifications are counted, so a test can drive a session
// and compare these fields afterwards.
class RecordingHost : public DebuggerSessionHost {
 public:
  void Log(std::string_view text) override { log += text; }
  void ShowDebugLog() override { ++debugLogShown; }
  void Refresh() override { ++refreshes; }
  void UpdateDebugMenus() override { ++menuUpdates; }
  // Only requests to hide are counted; a call with false leaves no trace.
  void UpdateDockedViewsLayout(bool hide) override { if (hide) ++layoutHides; }
  void ClearCallStack() override { ++callStackClears; }
  // Emptying the text here means threads holds just the lines appended since the last clear.
  void ClearThreads() override { threads.clear(); }
  void AppendThreadLine(std::string_view line) override { threads += line; }
  void ResetWatches() override { ++watchResets; }
  void ResetBreakpoints() override { ++breakpointResets; }
  void StopPending() override { ++stopsPending; }
  void OnStackListing() override { ++stackListings; }
  void ProgramOutput(std::string_view text) override { programOutput += text; }
  std::vector<AddedProjectTarget> AddedProjectTargets() override { return added; }
  // With mapPrefix "/build/", "/build/a.c" maps to "a.c". An unset prefix, or a path that does not
  // start with it, gives an empty string.
  std::string MapSourcePath(std::string_view full) override {
    return mapPrefix.empty() || full.substr(0, mapPrefix.size()) != mapPrefix
               ? std::string()
               : std::string(full.substr(mapPrefix.size()));
  }

  std::string log;
  std::string threads;
  std::string programOutput;
  int debugLogShown = 0, refreshes = 0, menuUpdates = 0, layoutHides = 0, callStackClears = 0;
  int watchResets = 0, breakpointResets = 0, stopsPending = 0, stackListings = 0;
  // Filled by the test; AddedProjectTargets hands out a copy.
  std::vector<AddedProjectTarget> added;
  std::string mapPrefix;
};

}  // namespace vide::mi::test
