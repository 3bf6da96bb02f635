// One project loaded from its project file: identity, project-wide and
// per-platform options, named configurations with the active one, and the
// node tree. The registration order of its members is the key order of the
// project file.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/node.h"
#include "project/options.h"

namespace vardo::sys {
class FileMonitor;
}

namespace vide {

class CompilerConfig;
class DirExpression;
class IDESettings;

inline constexpr const char* ProjectExtension = "vpj";
inline constexpr const char* WorkspaceExtension = "vws";
// Name of the resources node.
inline constexpr const char* resourcesNodeName = "Resources";

// Finds the source node of an intermediate file (the build system knows
// the names; the model only asks).
class ObjectFileLocator {
 public:
  virtual ~ObjectFileLocator() = default;
  // The node of `project` whose intermediate file is `filePath` (an object
  // file when its extension is `objectFileExt`); null when none. `fullPath`,
  // when given, receives the intermediate file's full path.
  virtual ProjectNode* FindNodeByIntermediateFile(Project& project, std::string_view filePath,
                                                  std::string_view objectFileExt, int bitDepth,
                                                  std::string* fullPath) = 0;
};

// The name of a configuration; "Common" (the project level) for none.
std::string GetConfigName(const ProjectConfig* config);

class Project {
 public:
  Project();
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  // ------------------------------------------------ registered members
  float version = 0.0f;     // written as 0.2
  std::string moduleName;   // "" is unset

  std::string moduleVersion() const { return moduleVersion_.value_or(std::string()); }
  void setModuleVersion(TextArg v) { moduleVersion_ = StoreNonEmpty(v); }
  std::string description() const { return description_.value_or(std::string()); }
  void setDescription(TextArg v) { description_ = StoreNonEmpty(v); }
  std::string license() const { return license_.value_or(std::string()); }
  void setLicense(TextArg v) { license_ = StoreNonEmpty(v); }
  std::string compilerConfigsDir() const { return compilerConfigsDir_.value_or(std::string()); }
  void setCompilerConfigsDir(TextArg v) { compilerConfigsDir_ = StoreNonEmpty(v); }

  const ProjectOptions* options() const { return options_.get(); }
  ProjectOptions* options() { return options_.get(); }
  void setOptions(std::unique_ptr<ProjectOptions> options) { options_ = std::move(options); }

  const std::optional<PlatformList>& platforms() const { return platforms_; }
  std::optional<PlatformList>& platforms() { return platforms_; }
  void setPlatforms(std::optional<PlatformList> platforms) { StorePlatforms(platforms_, std::move(platforms)); }

  // The configurations in their order. Replace the list through
  // setConfigurations so that the active configuration follows.
  ConfigList configurations;
  void setConfigurations(ConfigList list);

  // ------------------------------------------------------ identity
  ProjectNode& topNode() { return *rootNode_; }
  const ProjectNode& topNode() const { return *rootNode_; }
  ProjectNode* resourcesNode() const { return resourcesNode_; }
  // Makes the resources node (named "Resources") the last child of the top
  // node when there is none yet; returns it.
  ProjectNode& EnsureResourcesNode(std::string resourcesPath = std::string());

  // The active configuration (one of `configurations`) or null; setting it
  // also shows its name on the top node.
  ProjectConfig* config() const { return config_; }
  void setConfig(ProjectConfig* config);

  const std::string& filePath() const { return filePath_; }
  // Sets the file path and what derives from it: the top node's name and
  // path, and the project's name. An empty path is ignored.
  void setFilePath(std::string_view path);
  // The file name without its extension.
  const std::string& name() const { return name_; }
  // The project's directory (the top node's path).
  const std::string& projectDir() const { return rootNode_->path(); }

  // What the reader corrected in the file (entries it left out), one line
  // each, for the caller to show.
  std::vector<std::string> loadWarnings;

  // The configuration and compiler of the current or last build.
  std::string buildConfigName;
  std::string buildCompilerName;
  // Per configuration name, the build system's name-collision map (kept
  // opaque here; the build system owns its type).
  std::map<std::string, std::any> nameCollisionsByConfig;

  // Writes the project file through the atomic writer (version 0.2). False,
  // with `error` set, when the file could not be written; the old file then
  // stays as it was.
  bool Save(std::string_view filePath, std::string* error = nullptr);

  // ---------------------------------------------------------- methods
  // The first configuration named `name` ignoring case; null for "" or none.
  ProjectConfig* FindConfig(std::string_view name) const;
  void CycleActiveConfig(bool forward, bool workspaceWide);
  // After the settings dialog was accepted: marks what each configuration
  // needs rebuilt, comparing with the snapshot taken when it opened.
  void MarkChanges(const ProjectNode& backup);
  void ModifiedAllConfigs(bool makefile, bool compiling, bool linking, bool mainFiles);
  // The project directory joined with a project-relative file path, when the
  // project holds that file, or the file is an intermediate file (by its
  // extension, `objectFileExt` for object files) of a source it holds, as
  // `locator` finds it.
  std::optional<std::string> GetAbsoluteFromRelativePath(std::string_view relativePath,
                                                         std::string_view objectFileExt = {},
                                                         ObjectFileLocator* locator = nullptr);

  // Effective options: the configuration's value, else the project's, else a default.
  TargetTypes GetTargetType(const ProjectConfig* config) const;
  WarningsOption GetWarnings(const ProjectConfig* config) const;
  OptimizationStrategy GetOptimization(const ProjectConfig* config) const;
  std::string GetDefaultNameSpace(const ProjectConfig* config) const;  // "" when neither sets it
  bool GetDebug(const ProjectConfig* config) const;
  bool GetMemoryGuard(const ProjectConfig* config) const;
  bool GetNoLineNumbers(const ProjectConfig* config) const;
  bool GetProfile(const ProjectConfig* config) const;
  bool GetFastMath(const ProjectConfig* config) const;
  bool GetStrictNameSpaces(const ProjectConfig* config) const;
  bool GetConsole(const ProjectConfig* config) const;
  bool GetCompress(const ProjectConfig* config) const;
  std::string GetTargetFileName(const ProjectConfig* config) const;
  // The target type a platform's options set (the configuration's, else the
  // project's) when it differs from GetTargetType; unset otherwise.
  TargetTypes GetPlatformTargetType(const ProjectConfig* config, vardo::com::Platform platform) const;

  // Directory expressions. `settings` supplies the IDE's default folders
  // (the host's when null is passed and a host is set).
  std::string GetRawObjectsDirectory(const ProjectConfig* config, const IDESettings* settings = nullptr) const;
  std::string GetRawTargetDirectory(const ProjectConfig* config, const IDESettings* settings = nullptr) const;
  // New evaluated expressions of the raw folders (the caller owns them);
  // null when the evaluation is refused as too long, never an empty folder
  // that would put the output into the project folder.
  std::unique_ptr<DirExpression> GetObjDirExpression(const CompilerConfig* compiler, const ProjectConfig* config,
                                                     int bitDepth, const IDESettings* settings = nullptr) const;
  std::unique_ptr<DirExpression> GetTargetDirExpression(const CompilerConfig* compiler,
                                                        const ProjectConfig* config, int bitDepth,
                                                        const IDESettings* settings = nullptr) const;
  // Evaluates `expression` for this project (node folder paths and the like).
  std::string EvaluateDirExpression(std::string_view expression, const CompilerConfig* compiler,
                                    const ProjectConfig* config, int bitDepth,
                                    const IDESettings* settings = nullptr) const;

  // ------------------------------------------------------ monitoring
  void StartMonitoring();
  void StopMonitoring();
  bool monitoring() const { return monitoring_; }
  // The project file was changed by another program: asks whether to
  // reload and does so. While a build or a debug session runs the question
  // waits until ResumePendingReload().
  void OnFileNotify();
  bool reloadPending() const { return reloadPending_; }
  // Called by the host when a build or a debug session has ended.
  void ResumePendingReload();
  // Replaces this project's content with `fresh`'s (a project just read
  // from the same file); this object, its file monitor and its build names stay.
  void TakeContentFrom(Project& fresh);

  static const vardo::com::ClassInfo& Class();

 private:
  friend class ProjectNode;
  friend struct ProjectFileAccess;

  static OptText StoreNonEmpty(TextArg v) {
    return v && !v->empty() ? OptText(std::string(*v)) : std::nullopt;
  }
  void Reload();
  void ReselectConfig(const std::string& previousName);

  OptText moduleVersion_;
  OptText description_;
  OptText license_;
  OptText compilerConfigsDir_;
  std::unique_ptr<ProjectOptions> options_;
  std::optional<PlatformList> platforms_;

  std::unique_ptr<ProjectNode> rootNode_;
  ProjectNode* resourcesNode_ = nullptr;
  ProjectConfig* config_ = nullptr;
  std::string filePath_;
  std::string name_;

  // Only while the project file is read: the resources entries.
  std::optional<std::string> readResourcesPath_;
  NodeList readResources_;

  std::unique_ptr<vardo::sys::FileMonitor> fileMonitor_;
  bool monitoring_ = false;
  bool reloadPending_ = false;
};

}  // namespace vide
