// The services of the IDE that a Project reaches while it runs: the question
// box, the project view, the open workspace and the debugger. The shell sets
// one host at start-up; without a host (tests, command-line tools) the model
// works on its own and every call below is skipped.
#pragma once

#include <string>

namespace vide {

class CompilerConfig;
class IDESettings;
class Prompter;
class ProjectViewIface;

class ProjectHost {
 public:
  virtual ~ProjectHost() = default;

  virtual Prompter* prompter() = 0;
  // The open project view, or null.
  virtual ProjectViewIface* projectView() = 0;
  // True while the debugger has a session (a reload would free what it uses).
  virtual bool DebugSessionRunning() const = 0;
  // True while the IDE's main window is being destroyed.
  virtual bool IsShuttingDown() const = 0;

  // Workspace services.
  virtual void SelectActiveConfigInWorkspace(const std::string& configName) = 0;
  virtual void MarkWorkspaceModified() = 0;
  virtual void UpdateToolBarActiveConfigs() = 0;
  // The workspace's active compiler configuration (null when none) and bit depth.
  virtual const CompilerConfig* ActiveCompiler() const = 0;
  virtual int BitDepth() const = 0;
  // The IDE settings (default target and objects folders), or null.
  virtual const IDESettings* ideSettings() const = 0;
};

// The host in use; null when none was set.
ProjectHost* GetProjectHost();
void SetProjectHost(ProjectHost* host);

}  // namespace vide
