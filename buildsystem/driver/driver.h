// The build driver: runs make (or a clean, or the built target) for one
// project in one configuration, feeds make's output into the build log while
// the GUI stays responsive, and reports success or failure.
//
// The driver sees the project, the selected nodes and the IDE through the
// small interfaces below; the Project's Build, Compile, Clean and Run fill
// them from the model.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buildsystem/driver/buildenv.h"
#include "buildsystem/driver/cleanfolders.h"
#include "buildsystem/driver/makecommand.h"
#include "buildsystem/driver/outputparser.h"
#include "buildsystem/logsink.h"
#include "project/projectview_iface.h"
#include "runtime/sys/dualpipe.h"

namespace vide {

class CompilerConfig;

// A burst of reading lasts at most 1 / PEEK_RESOLUTION s before the GUI gets a turn.
inline constexpr double PEEK_RESOLUTION = 18.2 * 10;

// The GUI side of a running build; the shell implements it, tests fake it.
class BuildPump {
 public:
  virtual ~BuildPump() = default;
  // Handles pending GUI input; true when there was some.
  virtual bool ProcessInput() { return false; }
  virtual void UpdateDisplay() {}
  // The project view's stopBuild: the user asked to stop.
  virtual bool StopRequested() const = 0;
  // A descriptor that becomes readable when the GUI has input (-1: none);
  // the driver's wait wakes on it as well as on make's output.
  virtual int GuiFd() const { return -1; }
  // The longest wait for make's output before the GUI gets another turn.
  virtual int WaitTimeoutMs() const { return 50; }
};

// One project in one configuration, as the driver needs it.
struct BuildSubject {
  std::string projectName;
  std::string projectDir;      // the top node's path
  std::string configName;      // "Common" without a configuration
  std::string makefileName;    // Project::GetMakefileName(config)
  std::string cfDirMakeForm;   // the configuration-files folder, escaped spaces, relative, trailing '/'
  std::string objDir;          // the objects folder (relative to projectDir or absolute)
  std::string targetDir;       // the target folder (relative to projectDir or absolute)
  int targetType = 1;          // TargetTypes: 1 executable, 2 shared library, 3 static library,
                               // the one the compiler's target platform builds
  std::string targetFileName;  // Project::GetTargetFileName(config)
  std::string moduleVersion;   // the project's; a Linux shared library carries it in its name
};

// A node selected for compiling.
class BuildNode {
 public:
  virtual ~BuildNode() = default;
  virtual std::string name() const = 0;
  virtual bool isProjectNode() const { return false; }
  virtual bool IsExcludedForCompiler() const { return false; }
  // Deletes the node's intermediate files so that they are made again.
  virtual void DeleteIntermediateFiles(bool cObject) = 0;
  // The node's make targets (already make-escaped), appended in order.
  virtual void AppendMakeTargets(std::vector<std::string>& targets) const = 0;
};

// The IDE around a build: the open workspace, the build log and the GUI.
class BuildContext : public BuildEnvironmentSource {
 public:
  virtual LogSink& log() = 0;
  virtual BuildPump& pump() = 0;
  // Lines the command logged already (a refusal of the makefile's
  // generation moments before): the checks before make leave them out.
  std::vector<std::string> reportedProblems;
  std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig&, int) const override { return {}; }
  // Workspace settings.
  virtual bool useValgrind() const { return false; }
  virtual std::string debugDir() const { return {}; }
  // The folder of the workspace's first project ("" for the built project's own).
  virtual std::string MainProjectDir() const { return {}; }
  // The workspace's node look-ups for message paths (see BuildOutputPaths).
  virtual std::optional<std::string> FindNodeFile(const std::string&, const std::string&) const {
    return std::nullopt;
  }
  // Starts a program without waiting for it (tools-debug command, run);
  // tests replace it. The default is vardo::sys::Execute.
  virtual bool Execute(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options);
  virtual bool ShellOpen(const std::string& target);
  // Starts the built program for the user (Project > Run): on a terminal
  // of the IDE's console when one is registered (GetProgramConsole), so
  // that its output shows and it can be typed to; otherwise through Execute.
  virtual bool RunProgram(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options);
};

// The name of the target file as the makefile names it: libfoo.a,
// libfoo.so (libfoo.so.1.2 with the module version 1.2), foo on Linux, or
// with the configured extensions; foo.dll / foo.exe for win32 targets,
// libfoo.dylib for macOS ones.
std::string AppendTargetFileName(std::string path, const CompilerConfig& compiler, const BuildSubject& subject);

class BuildDriver {
 public:
  explicit BuildDriver(BuildContext& context) : ctx_(context) {}

  // Project::Build: builds the configuration (onlyNodes null), installs it
  // or compiles the given nodes. True when the build succeeded.
  bool Build(BuildType buildType, const std::vector<BuildNode*>* onlyNodes, const CompilerConfig& compiler,
             const BuildSubject& subject, int bitDepth, BuildOutputMode outputMode, SingleFileCompileMode mode);
  bool Compile(const std::vector<BuildNode*>& nodes, const CompilerConfig& compiler, const BuildSubject& subject,
               int bitDepth, BuildOutputMode outputMode, SingleFileCompileMode mode) {
    return Build(BuildType::build, &nodes, compiler, subject, bitDepth, outputMode, mode);
  }

  // Project::Clean. True when make ran and succeeded. With `products`, a
  // Real Clean then takes the folders make left whole where that is safe
  // and says which it kept (FinishFolderClean).
  bool Clean(const CompilerConfig& compiler, const BuildSubject& subject, int bitDepth, CleanType cleanType,
             BuildOutputMode outputMode, const BuildProducts* products = nullptr);
  // Project::Run: starts the built target with `args` (one argument each,
  // passed unchanged) in the workspace's debug folder, on a terminal of its
  // own (RunProgram). True when it started.
  bool Run(const std::vector<std::string>& args, const CompilerConfig& compiler, const BuildSubject& subject,
           int bitDepth, bool shellOpen);

  // The output pumps. Each reads until make's output ends or the user stops.
  bool PumpBuildOutput(vardo::sys::DualPipe& pipe);
  bool ParseBuildOutput(vardo::sys::DualPipe& pipe, BuildType buildType, bool wholeBuild,
                        const CompilerConfig& compiler, const BuildSubject& subject);
  bool FilterCleanOutput(vardo::sys::DualPipe& pipe, const CompilerConfig& compiler);
  // Tools-debug: picks the tool command out of make's dry-run listing.
  bool ChooseToolCommand(vardo::sys::DualPipe& pipe, BuildOutputMode outputMode, bool singleProjectNode,
                         const vardo::sys::Environment& env, const std::string& workingDir);

  // The last command line composed (for the log and the tests).
  const CommandLine& lastCommand() const { return lastCommand_; }

 private:
  // Reads the pipe in bursts, handing each complete line to `onLine`, and
  // gives the GUI a turn between bursts. False when the user stopped.
  template <typename OnLine>
  bool ReadLines(vardo::sys::DualPipe& pipe, bool checkStop, OnLine&& onLine);
  // make's exit code once it ended; the GUI keeps its turns meanwhile.
  // nullopt when the user stopped first (make is then terminated).
  std::optional<int> WaitForExit(vardo::sys::DualPipe& pipe, bool checkStop);
  MakeInvocation Invocation(const CompilerConfig& compiler, const BuildSubject& subject, int bitDepth,
                            BuildOutputMode outputMode, SingleFileCompileMode mode) const;
  std::unique_ptr<vardo::sys::DualPipe> Start(const CommandLine& command, const PathBackup& env,
                                              const std::string& workingDir);

  BuildContext& ctx_;
  CommandLine lastCommand_;
};

}  // namespace vide
