// What the workspace needs of the debugger. The GDB engine implements it;
// tests fake it. The workspace never reaches the debugger otherwise.
#pragma once

namespace vide {

class Breakpoint;

class DebuggerIface {
 public:
  virtual ~DebuggerIface() = default;

  // True while a session is running or stopped.
  virtual bool isActive() const = 0;
  // Takes an inserted breakpoint out of the running session; nothing
  // happens when it is not inserted. The workspace frees it afterwards.
  virtual void DeleteBreakpoint(Breakpoint& breakpoint) = 0;
};

}  // namespace vide
