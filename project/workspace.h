// The open working set: the loaded projects (the first is the main one),
// the active compiler and bit depth, run and debug settings, the user's
// breakpoints and watches, and the remembered state of opened files. The
// file form is workspacefile.h.
//
// Changes of breakpoints, active configurations and projects save at once;
// caret, scroll and opened-file changes only mark the workspace modified and
// the one-second autosave timer writes them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/debugrecords.h"
#include "project/openedfile.h"
#include "project/project.h"
#include "settings/namedstring.h"
#include "settings/recentpaths.h"

namespace vardo::sys {
class Timer;
}

namespace vide {

class CodeEditorIface;
class CompilerConfigs;
class IDESettings;
class WorkspaceHost;

enum class ValgrindLeakCheck : int { no = 0, summary = 1, yes = 2, full = 3 };
const vardo::com::EnumInfo& EnumInfoOf(ValgrindLeakCheck);
// "no", "summary", "yes", "full"; null for any other value.
const char* ValgrindLeakCheckText(ValgrindLeakCheck value);

// What a workspace runs with. Every part may be missing; what is given must
// outlive the workspace (its destructor may still save and report).
struct WorkspaceEnv {
  WorkspaceHost* host = nullptr;
  // Local time in seconds since 1970; GetLocalTimeStamp when empty.
  std::function<TimeStamp()> clock;
  // The default compiler of older workspace files.
  const IDESettings* settings = nullptr;
  // The compiler configurations an older file's active compiler is checked against.
  const CompilerConfigs* compilers = nullptr;
  ObjectFileLocator* objectFiles = nullptr;
};

using AddedProjectList = std::vector<std::unique_ptr<AddedProjectInfo>>;
using BreakpointList = std::vector<std::unique_ptr<Breakpoint>>;
using WatchList = std::vector<std::unique_ptr<Watch>>;
using OpenedFileList = std::vector<std::unique_ptr<OpenedFileInfo>>;
using ProjectList = std::vector<std::unique_ptr<Project>>;

class Workspace : public BreakpointLocationContext {
 public:
  // A workspace made with a host clears the logs and debug views and hands
  // its source folders to the compiler library.
  explicit Workspace(WorkspaceEnv env = {});
  // Saves pending changes, stops the timer and lets go of the source folders.
  ~Workspace() override;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Takes the environment of a workspace made bare (by the file reader).
  void SetEnvironment(WorkspaceEnv env);
  const WorkspaceEnv& env() const { return env_; }
  TimeStamp Now() const;

  // ------------------------------------------------------ registered surface
  int bitDepth = 0;  // 0 automatic, 32 or 64
  bool useValgrind = false;
  ValgrindLeakCheck vgLeakCheck = ValgrindLeakCheck::summary;
  bool vgTrackOrigins = false;
  int vgRedzoneSize = -1;  // -1 leaves valgrind's default

  // Texts store a copy of a non-empty text and nothing for "" or null.
  const std::optional<std::string>& name() const { return name_; }
  void setName(TextArg v) { name_ = StoreNonEmpty(v); }
  const std::optional<std::string>& activeCompiler() const { return activeCompiler_; }
  void setActiveCompiler(TextArg v) { activeCompiler_ = StoreNonEmpty(v); }
  const std::optional<std::string>& commandLineArgs() const { return commandLineArgs_; }
  void setCommandLineArgs(TextArg v) { commandLineArgs_ = StoreNonEmpty(v); }
  const std::optional<std::string>& debugDir() const { return debugDir_; }
  void setDebugDir(TextArg v) { debugDir_ = StoreNonEmpty(v); }

  // An empty list stands for "none": the file leaves it out.
  AddedProjectList addedProjects;
  std::vector<std::string> sourceDirs;
  std::vector<NamedString> environmentVars;
  BreakpointList breakpoints;
  WatchList watches;
  OpenedFileList openedFiles;  // most recently activated last
  RecentFiles recentFiles;

  // --------------------------------------------------------------- state
  const std::string& workspaceFile() const { return workspaceFile_; }
  // Also sets workspaceDir: the path without its last component.
  void setWorkspaceFile(std::string_view path);
  const std::string& workspaceDir() const { return workspaceDir_; }
  // The main project's directory, else the workspace folder.
  std::string projectDir() const;

  int breakpointCount = 0;
  ProjectList projects;  // the first is the main project
  bool modified = false;
  bool holdTracking = false;  // while set, opened-file records are not updated

  // ---------------------------------------------------------- operations
  // The lists are always there; kept for callers that complete a workspace.
  void Init() {}
  void Free();

  // Writes the workspace file through the atomic writer. False when there
  // is no file path or the write failed; `modified` then stays set so that
  // the timer tries again. A failure is reported once until a save succeeds.
  bool Save();
  const std::string& lastSaveError() const { return lastSaveError_; }

  // Makes `configName` (exact case) the active configuration of every
  // project of this workspace that has it; saves when one changed.
  void SelectActiveConfig(std::string_view configName);
  // Attaches a loaded project: from the file with its entry (whose active
  // configuration is selected, ignoring case), or newly added with a new entry.
  Project& AddProject(std::unique_ptr<Project> project, AddedProjectInfo* entry = nullptr);
  void RemoveProject(Project& project);
  // Entries whose project is not loaded.
  std::vector<const AddedProjectInfo*> UnavailableProjects() const;
  // Drops an entry whose project is not loaded (the user gave up on it) and saves.
  bool ForgetUnavailableProject(const AddedProjectInfo& entry);

  // ---------------------------------------------------------------- paths
  std::optional<std::string> MakeRelativePath(std::string_view path) const;
  std::optional<std::string> GetRelativePathForProject(const Project& project) const;
  std::string CopyUnixPathWorkspaceRelativeOrAbsolute(std::string_view path) const;
  // The full path of an existing file: the exact relative path in a project
  // first, then a same-named file in a project's tree, then the workspace
  // folder and the source folders.
  std::optional<std::string> CopyAbsolutePathFromRelative(std::string_view relative) const;
  static bool FindPath(const ProjectNode& node, std::string_view path);
  std::vector<ProjectNode*> GetAllProjectNodes(std::string_view fullPath, bool skipExcluded) const;
  ProjectNode* GetObjectFileNode(std::string_view filePath, Project** project, std::string* fullPath,
                                 std::string_view objectFileExt) const;
  Project* GetFileOwner(std::string_view absolutePath, std::string_view objectFileExt) const;
  // `absolutePath` relative to its owning project (the main one when no
  // project owns it); "" without projects.
  std::string GetRelativePath(std::string_view absolutePath, Project** owner, std::string_view objectFileExt) const;

  // ---------------------------------------------------------- breakpoints
  // The breakpoints view reports edits of a row; `breakpoint` is the row's
  // (null for a row without one).
  void ChangeBreakpoint(Breakpoint* breakpoint, std::optional<std::string_view> location);
  void ChangeBreakpointCondition(Breakpoint& breakpoint, std::optional<std::string_view> condition);
  void ChangeBreakpointIgnore(Breakpoint& breakpoint, int ignore);
  void ChangeBreakpointLevel(Breakpoint& breakpoint, int level);
  // Takes the breakpoint out of the view, the debugger and the list, and frees it.
  void RemoveBreakpoint(Breakpoint& breakpoint);
  void ParseLoadedBreakpoints();
  void DropInvalidBreakpoints(const Project* removedProject);
  void UpdateSourceDirsArray(std::vector<std::string> dirs);

  // BreakpointLocationContext
  std::string AddedProjectNameOf(std::string_view absoluteFilePath) const override;
  Project* ResolveRelativePath(std::optional<std::string_view> projectName, std::string_view relativePath,
                               std::string& absolutePath) const override;

  // --------------------------------------------------------- opened files
  OpenedFileInfo* FindOpenedFileInfo(std::string_view relativePath, std::string_view absolutePath);
  // Records a file's state; null when the record went (state unknown).
  OpenedFileInfo* UpdateOpenedFileInfo(std::string_view fileName, OpenedFileState state, bool fileOpen);
  // A record read from a file: kept, dropped when too old, or reported as
  // missing through `openedFilesNotFound`.
  void LoadOpenedFileInfo(std::string_view path, OpenedFileState state, int lineNumber, int position,
                          Point scroll, TimeStamp modified, std::vector<std::string>& openedFilesNotFound);
  void OpenPreviouslyOpenedFiles(bool noParsing);
  void RestorePreviouslyOpenedFileState(CodeEditorIface& editor);
  // Moves a record of this workspace to the end of the list; false when it is not in it.
  bool MoveOpenedFileToEnd(OpenedFileInfo& info);

  // ------------------------------------------------------------ autosave
  void StartTimer();
  void StopTimer();
  // One expiry of the autosave timer; always true (the timer keeps running).
  bool OnTimerExpiry();
  // The first expiry after program start never saves (one flag for the process).
  static void ResetFirstExpiryForTesting();

  static const vardo::com::ClassInfo& Class();

 private:
  static std::optional<std::string> StoreNonEmpty(TextArg v) {
    return v && !v->empty() ? std::optional<std::string>(std::string(*v)) : std::nullopt;
  }
  WorkspaceHost* host() const { return env_.host; }
  void TakeOutBreakpoint(Breakpoint& breakpoint);
  void InsertOpenedFile(std::size_t at, std::unique_ptr<OpenedFileInfo> info);
  std::string AbsoluteFromWorkspace(std::string_view path) const;

  WorkspaceEnv env_;
  std::optional<std::string> name_;
  std::optional<std::string> activeCompiler_;
  std::optional<std::string> commandLineArgs_;
  std::optional<std::string> debugDir_;
  std::string workspaceFile_;
  std::string workspaceDir_;
  std::unique_ptr<vardo::sys::Timer> timer_;
  std::string lastSaveError_;
  bool saveFailureReported_ = false;
};

}  // namespace vide
