// An X server of the test's own (Xvfb) and a small X program whose window
// names its process (_NET_WM_PID), for the tests that raise a program's
// windows. Without Xvfb or the X11 headers, Prepare says why and the test
// skips.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/environment.h"

namespace vide::test {

class XWindows {
 public:
  // Builds the window program as `program` (a path) and starts the server.
  // False with `skip` set when the machine has no Xvfb or no X11 headers.
  bool Prepare(const std::string& program, std::string* skip) {
    namespace sys = vardo::sys;
    if (sys::FindProgramInPath("Xvfb", sys::GetEnvironment("PATH").value_or("")).empty()) {
      *skip = "no Xvfb";
      return false;
    }
    program_ = program;
    auto gcc = sys::DualPipeOpen(sys::pipeReadOutput | sys::pipeReadError,
                                 {"gcc", "-o", program, VARDO_TEST_FIXTURES "/gdb/xwindow.c", "-lX11"});
    std::string line;
    while (gcc && gcc->GetLine(line, 60000)) {
    }
    if (!gcc || gcc->GetExitCode() != 0) {
      *skip = "no X11 headers to build the test's window";
      return false;
    }
    server_ = sys::DualPipeOpen(sys::pipeReadOutput,
                                {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    std::string number;
    if (!server_ || !server_->GetLine(number, 30000)) {
      *skip = "Xvfb named no display";
      return false;
    }
    display = ":" + number;
    options_.environment = sys::Environment::FromProcess();
    options_.environment->Set("DISPLAY", display);
    return true;
  }
  ~XWindows() {
    for (auto& w : windows_) w->CloseInput();
    for (auto& w : windows_) w->Wait(10000);
    if (server_) server_->Terminate();
  }
  // A window of a new process, mapped; its process id (0 when it failed).
  int OpenWindow() {
    auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeWriteInput, {program_}, options_);
    std::string ready;
    if (!p || !p->GetLine(ready, 30000) || ready != "ready") return 0;
    const int pid = p->GetProcessID();
    windows_.push_back(std::move(p));
    return pid;
  }
  // The processes of the root's windows, from the bottom to the top.
  std::vector<int> Stack() const {
    auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput, {program_, "stack"}, options_);
    std::vector<int> pids;
    std::string line;
    while (p && p->GetLine(line, 30000)) pids.push_back(std::atoi(line.c_str()));
    return pids;
  }

  std::string display;

 private:
  std::string program_;
  vardo::sys::DualPipeOptions options_;
  std::unique_ptr<vardo::sys::DualPipe> server_;
  std::vector<std::unique_ptr<vardo::sys::DualPipe>> windows_;
};

}  // namespace vide::test
