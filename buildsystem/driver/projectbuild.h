// Build, compile, clean and run of a Project: the driver's interfaces
// filled from the project model, the makefile rules and the workspace's
// projects. Also the project look-ups that belong to the build: the target
// file name, per-platform target types and the node an intermediate file
// came from.
#pragma once

#include "project/workspace.h"

#include <string>
#include <string_view>
#include <vector>

#include "buildsystem/driver/driver.h"
#include "buildsystem/noderules.h"  // HasPlatformTargetTypeOverride
#include "buildsystem/objectnames.h"
#include "project/nodetypes.h"

namespace vide {

class IDESettings;
class Project;
class ProjectConfig;
class ProjectNode;

// The IDE around a build, over the workspace's projects in their order (the
// first is the main project). The shell fills one from the open workspace.
class WorkspaceBuildContext : public BuildContext {
 public:
  WorkspaceBuildContext(LogSink& log, BuildPump& pump) : log_(log), pump_(pump) {}
  // Takes the open workspace's projects, valgrind switch and debug folder.
  void SetWorkspace(const Workspace& workspace);

  std::vector<Project*> projects;
  bool valgrind = false;
  std::string debugFolder;
  const IDESettings* settings = nullptr;

  LogSink& log() override { return log_; }
  BuildPump& pump() override { return pump_; }
  bool useValgrind() const override { return valgrind; }
  std::string debugDir() const override { return debugFolder; }
  std::string MainProjectDir() const override;
  std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig& compiler, int bitDepth) const override;
  std::optional<std::string> FindNodeFile(const std::string& fullPath, const std::string& modulePath) const override;

 private:
  LogSink& log_;
  BuildPump& pump_;
};

// CF_DIR of make's command line: GetIDECompilerConfigsDir asked for
// escaped spaces and a relative path, so the folder the generator writes
// the .cf file and crossplatform.mk to when the project names none of its
// own (a project's own folder is written into its makefile).
std::string CompilerConfigsDirMakeForm(const Project& project, const IDESettings* settings);

// The target type the compiler configuration's target platform builds: the
// platform's override (PlatformTargetTypeOverride) or the effective type.
TargetTypes TargetTypeFor(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config);

BuildSubject MakeBuildSubject(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config,
                              int bitDepth, const IDESettings* settings);

// The configuration's name-collision map, emptied and filled again.
NameCollisionMap& RebuildNameCollisions(Project& project, const ProjectConfig* config);
// The map, filled on first use.
NameCollisionMap& NameCollisions(Project& project, const ProjectConfig* config);

// Why a build of the project cannot run its Vx tools: it holds Vx sources
// and the compiler's vxp, vxc or vxs command is not found on the build
// PATH (or, named with a folder, is no program there). nullopt when nothing
// is missing. The text names the missing tools ("the Vx tools (vxp) are not
// installed: ...").
std::optional<std::string> WhyVxToolsAreMissing(const Project& project, const CompilerConfig& compiler,
                                                const ProjectConfig* config, int bitDepth,
                                                const BuildEnvironmentSource* workspace);

// Whether the configuration's objects or target folder is the IDE's
// default one (neither it nor the project names its own): a change of the
// default moves it.
bool TakesDefaultBuildFolder(const Project& project, const ProjectConfig* config);

// The target's full path as Run and Debug start it; "" when the target
// folder does not evaluate.
std::string ProjectTargetPath(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config,
                              int bitDepth, const IDESettings* settings = nullptr);

// Project::Build / Project::Compile. Writes buildConfigName and buildCompilerName.
bool ProjectBuild(Project& project, BuildType buildType, const std::vector<ProjectNode*>* onlyNodes,
                  const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                  BuildOutputMode outputMode, SingleFileCompileMode mode, BuildContext& ctx,
                  const IDESettings* settings = nullptr);
bool ProjectCompile(Project& project, const std::vector<ProjectNode*>& nodes, const CompilerConfig& compiler,
                    const ProjectConfig* config, int bitDepth, BuildOutputMode outputMode,
                    SingleFileCompileMode mode, BuildContext& ctx, const IDESettings* settings = nullptr);
bool ProjectClean(Project& project, const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                  CleanType cleanType, BuildOutputMode outputMode, BuildContext& ctx,
                  const IDESettings* settings = nullptr);
bool ProjectRun(Project& project, const std::vector<std::string>& args, const CompilerConfig& compiler,
                const ProjectConfig* config, int bitDepth, bool shellOpen, BuildContext& ctx,
                const IDESettings* settings = nullptr);

// The open workspace's bit depth (0 without a workspace) and active compiler
// configuration (null without one), through the IDE's project host.
int GetBitDepth();
const CompilerConfig* GetCompilerConfig();

// Run with the workspace's argument text (commandLineArgs), split by RunArgumentsFromText.
bool ProjectRun(Project& project, std::string_view argsText, const CompilerConfig& compiler,
                const ProjectConfig* config, int bitDepth, bool shellOpen, BuildContext& ctx,
                const IDESettings* settings = nullptr);

// The target's file name as the generated makefile names it: the target
// type of the compiler's platform and, for a Linux shared library, the
// module version.
std::string AppendTargetFileName(std::string path, const Project& project, const CompilerConfig& compiler,
                                 const ProjectConfig* config);

// The source node whose intermediate file of `type` is named `fileName`
// (exact match first, then ignoring case); null when none.
ProjectNode* FindNodeByIntermediateFileName(Project& project, std::string_view fileName, IntermediateFileType type,
                                            bool dotMain, const ProjectConfig* config,
                                            std::string_view objectFileExt);
ProjectNode* FindNodeByIntermediateFilePath(Project& project, std::string_view path, std::string_view objectFileExt);

// The workspace's look-up of the source behind an intermediate file: the node,
// and the file's full path in the project's objects folder (evaluated for the
// compiler the project was last built with, its active configuration and the
// workspace's bit depth).
class BuildObjectFileLocator : public ObjectFileLocator {
 public:
  BuildObjectFileLocator(const CompilerConfigs* compilers, const IDESettings* settings = nullptr)
      : compilers_(compilers), settings_(settings) {}
  ProjectNode* FindNodeByIntermediateFile(Project& project, std::string_view filePath,
                                          std::string_view objectFileExt, int bitDepth,
                                          std::string* fullPath) override;

 private:
  const CompilerConfigs* compilers_;
  const IDESettings* settings_;
};

}  // namespace vide
