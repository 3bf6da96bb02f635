// The project view: the docked tree of the open workspace's projects,
// folders, files and resources, and the owner of every command run on that
// tree - build, relink, rebuild, install, run, clean, single-file compile,
// the debug commands and the navigation from build-log lines to sources.
// One class, its members defined by concern: the tree in projectview.cpp,
// its editing in treeedit.cpp, the workspace's face and closing in
// workspacemodel.cpp, the build commands in buildcommands.cpp, the debug
// commands in debugcommands.cpp, the way from a log line to its source in
// outputnavigation.cpp.
//
// It owns the open Workspace. The model reaches it as ProjectViewIface, the
// shell as ProjectViewService (and the tool bar as WorkspaceModel); what it
// needs of the shell comes through ProjectViewHost. Everything runs on the
// GUI thread; a build returns to the event loop between bursts of make's
// output, so the Build command can arrive while one runs and stop it.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "buildsystem/driver/driver.h"
#include "buildsystem/maketext.h"
#include "project/nodetypes.h"
#include "project/projectview_iface.h"
#include "projectview/viewhost.h"
#include "shell/services.h"

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vide::pdialogs {
class ProjectSettings;
}

namespace vide {

class Project;
class ProjectConfig;
class ProjectNode;
class Workspace;
class WorkspaceBuildContext;

// A command's menu item: its presence makes the command act on the tree's
// selection, its id is the output mode.
using MenuItem = std::optional<BuildOutputMode>;

// Keyboard modifiers of a command (unused by most).
enum KeyModifiers : unsigned { modNone = 0, modShift = 1, modCtrl = 2, modAlt = 4 };

class ProjectView : public QWidget,
                    public ProjectViewIface,
                    public ProjectViewService,
                    public WorkspaceModel {
  Q_OBJECT
 public:
  explicit ProjectView(ProjectViewHost& host, QWidget* parent = nullptr);
  // Stops the debugger, deletes the quick project's folder and frees the workspace.
  ~ProjectView() override;

  // ------------------------------------------------------------ members
  BuildState buildInProgress_ = BuildState::none;
  // The main project (the workspace's first); set by the shell, not owned.
  Project* project = nullptr;
  bool stopBuild = false;
  bool drawingInProjectSettingsDialog = false;
  bool drawingInProjectSettingsDialogHeader = false;

  QTreeWidget* fileList() const { return fileList_; }
  ProjectViewHost& host() const { return host_; }

  // The shown workspace. Setting one drops the rows of the old one (which
  // is freed), adds the new one's projects and marks every configuration's
  // makefile for regeneration.
  vide::Workspace* workspace() const { return workspace_.get(); }
  void setWorkspace(std::unique_ptr<vide::Workspace> workspace);

  // -------------------------------------------------- rows (projectview.cpp)
  // Adds the rows of `node`'s subtree under `parentRow` (top level for null).
  void AddNode(ProjectNode& node, QTreeWidgetItem* parentRow);
  // Removes the rows of `node`'s subtree and the node from its parent.
  void RemoveNode(ProjectNode& node);
  QTreeWidgetItem* RowOf(const ProjectNode& node) const;
  // The shown node of that id (ProjectNode::id), null when it has no row.
  ProjectNode* NodeWithId(std::uint64_t id) const;
  ProjectNode* NodeOf(const QTreeWidgetItem* row) const;
  // The node of the current row; null with `useSelection` false or no row.
  ProjectNode* GetSelectedNode(bool useSelection) const;
  // The selected rows' nodes, in selection order.
  std::vector<ProjectNode*> SelectedNodes() const;
  void SelectAdjacentProject(bool next);
  // Expands the rows above `node` so that its row can be seen (made first
  // when the tree has not reached it yet).
  void ExpandRowsToRoot(const ProjectNode& node) override;
  // A large tree fills in batches between GUI turns; folders the user opens
  // and rows a command needs are made at once. True while rows are missing.
  bool Filling() const { return !pendingRows_.empty(); }
  // Makes every missing row now.
  void FinishFilling();
  // Held, the tree makes only the rows it is asked for (opened folders,
  // revealed rows), so a filling tree can be looked at as it is.
  static void HoldBackgroundFill(bool hold);
  // A folder row collapsed or expanded: the folder icon follows.
  bool NotifyCollapse(QTreeWidgetItem* row, bool collapsed);
  // Keys on the tree; false when the key was consumed.
  bool NotifyKeyDown(int key, Qt::KeyboardModifiers modifiers);
  bool NotifyDoubleClick(Qt::KeyboardModifiers modifiers);
  // Opens the folder of the current row's node (the main project's without one) on the desktop.
  bool BrowseFolder(MenuItem item, unsigned modifiers = modNone);
  // Opens the files of the selected rows; true when a selected row is a file.
  bool OpenSelectedNodes(bool noParsing);

  // --------------------------------------------- tree editing (treeedit.cpp)
  // The popup menu of a row: built for the node and the modifiers held at
  // the click (they choose the build items' output mode) and shown at
  // `globalPos`. True.
  bool NotifyRightClick(QTreeWidgetItem* row, QPoint globalPos, Qt::KeyboardModifiers modifiers);
  // The popup's items for `node` (the caller shows and owns the menu).
  std::unique_ptr<QMenu> MakePopupMenu(ProjectNode& node, Qt::KeyboardModifiers modifiers);
  // The open popup menu, null when none; the output mode of the last one.
  QMenu* popupMenu() const { return popupMenu_; }
  // The open popup's build items follow the build state.
  void UpdatePopupMenu();
  BuildOutputMode popupBuildOutputMode() const { return popupBuildOutputMode_; }

  // A file handed to the desktop (archives, media, documents) or opened in a document.
  bool OpenNode(ProjectNode& node, bool noParsing);
  bool ShowNodeProperties(MenuItem item, unsigned modifiers = modNone);
  // The properties window for `node`; its row follows what the window changed.
  void ShowNodePropertiesFor(ProjectNode& node);
  // A row's text and icon from its node again.
  void RefreshRow(const ProjectNode& node);
  // The project nodes of an open document's file get (or lose) their modified mark.
  void SetDocumentNodesModified(const std::string& fileName, bool modified) override;
  bool IsDocumentInProject(const std::string& fileName) const override;
  bool ShowProjectSettings(MenuItem item, unsigned modifiers = modNone);
  // An untitled file under the current row's node, named in its properties window.
  bool NewFile(MenuItem item, unsigned modifiers = modNone);
  // A folder under `parent`, after its leading folders. Without a name the
  // first free "New Folder" / "New Folder (n)" is taken. Null when refused.
  ProjectNode* NewFolder(ProjectNode& parent, const std::string* name, bool showProperties);
  // A file node for `path` under `parent`, after its files and folders.
  // Null when the model refuses it (path already in the project, same name)
  // or the name is not one a file can safely have.
  ProjectNode* AddFile(ProjectNode& parent, const std::string& path, bool isResource, bool keepUnmodified);
  // Asks for a folder and adds its files and folders below `node`. Symbolic
  // links to folders are not followed; only regular files are added.
  void ImportFolder(ProjectNode& node);
  // Asks for files and adds them below the current row's node.
  void AddFiles(bool resources);
  // A new form file "<filePrefix><n>.vx" with the class "<classPrefix><n>"
  // derived from `baseClass`; the editor or null. `className` receives the class name.
  CodeEditorIface* AddNewForm(const std::string& classPrefix, const std::string& filePrefix,
                              const std::string& baseClass, std::string* className = nullptr);
  // Removes the selected files, folders (asked) and secondary projects
  // (asked) from the tree. Nothing is deleted on disk.
  void RemoveSelectedNodes();
  bool SaveProject(MenuItem item, unsigned modifiers = modNone);
  // A file of `path`'s last component is in the main project (resources not counted).
  bool IsFileNameInProject(const std::string& path) const;
  // The folders the file dialogs start in (the workspace's folder once one is shown).
  const std::string& fileDialogFolder() const { return fileDialogFolder_; }

  // ------------------------------------- close and save (workspacemodel.cpp)
  // The window's own close: without the parent closing a visible view only hides.
  bool OnClose(bool parentClosing);
  bool ConfirmSaveProjects();
  bool OnSaveFile();
  // Writes `project`'s file, with its file monitor held off meanwhile so
  // that the write is not taken for a change by another program. Saved, the
  // project loses its modified mark (its row too), and the view holds a
  // modified document only while another project is marked. False with the
  // reason in `error`.
  bool SaveProjectFile(Project& project, std::string* error);
  // The workspace's projects marked modified, in order.
  std::vector<Project*> ModifiedProjects() const;
  bool modifiedDocument() const { return modifiedDocument_; }
  // Empties the logs and views the project view fed (before destruction).
  void OnDestroy();

  // ---------------------------------------- build driver (buildcommands.cpp)
  bool DisplayCompilerLine(const CompilerConfig* compiler);
  bool PrepareCompiler(Project& project, const CompilerConfig* compiler, bool silent);
  bool PrepareMakefile(Project& project, PrepareMakefileMethod method, const CompilerConfig* compiler,
                       ProjectConfig* config);
  bool PrepareBuild(Project& project, PrepareMakefileMethod method, bool clearLog, bool displayCompiler,
                    const CompilerConfig* compiler, ProjectConfig* config);
  bool StopDebuggingForBuild(Project& project, BuildType buildType, const CompilerConfig* compiler,
                             const ProjectConfig* config);
  bool PerformBuild(Project& project, BuildType buildType, const CompilerConfig* compiler, ProjectConfig* config,
                    int bitDepth, BuildOutputMode outputMode);
  bool PrepareAndBuild(Project& project, BuildType buildType, const CompilerConfig* compiler,
                       ProjectConfig* config, int bitDepth, BuildOutputMode outputMode);
  bool ProjectBuild(MenuItem item, unsigned modifiers = modNone);
  bool ProjectLink(MenuItem item, unsigned modifiers = modNone);
  bool ProjectRebuild(MenuItem item, unsigned modifiers = modNone);
  bool ProjectInstall(MenuItem item, unsigned modifiers = modNone);
  bool ProjectRegenerateMakefile(MenuItem item, unsigned modifiers = modNone);
  bool ProjectRun(MenuItem item, unsigned modifiers = modNone);
  // True when `project` is the IDE's project and the debugger holds
  // `config` in a prepared session.
  bool IsDebugSessionPrepared(const Project& project, const ProjectConfig* config) const;
  // A project just made with a form: says once when the Vx tools its build
  // needs are not installed.
  void NoteMissingVxTools(Project& project, const CompilerConfig* compiler);
  // The main project's target is there to run or debug; otherwise the log
  // says that `what` ("run", "debug") cannot start it, and false.
  bool TargetExists(Project& project, const CompilerConfig& compiler, ProjectConfig* config, int bitDepth,
                    const char* what);

  // ---------------------------------------------- clean and compile
  void PerformClean(const char* title, const char* logFormat, MenuItem item, CleanType cleanType,
                    BuildOutputMode outputMode);
  bool ProjectClean(MenuItem item, unsigned modifiers = modNone);
  bool ProjectCleanTarget(MenuItem item, unsigned modifiers = modNone);
  bool ProjectRealClean(MenuItem item, unsigned modifiers = modNone);
  bool CompileFiles(Project& project, const std::vector<ProjectNode*>& nodes, BuildOutputMode outputMode,
                    SingleFileCompileMode mode);
  bool CompileSelectedFiles(MenuItem item, unsigned modifiers = modNone);
  bool CleanFiles(Project& project, const std::vector<ProjectNode*>& nodes);
  bool CleanSelectedFiles(MenuItem item, unsigned modifiers = modNone);
  bool DebugPrecompile(MenuItem item, unsigned modifiers = modNone);
  bool DebugCompile(MenuItem item, unsigned modifiers = modNone);
  bool DebugGenerateSymbols(MenuItem item, unsigned modifiers = modNone);

  // -------------------------------------- debug commands (debugcommands.cpp)
  bool DebugStart() override;
  bool DebugRestart();
  bool DebugResume();
  bool DebugBreak();
  bool DebugStop();
  bool DebugStepInto();
  bool DebugStepOver(bool skipBreakpoints);
  bool DebugStepOut(bool skipBreakpoints);

  // -------------------------------- output navigation (outputnavigation.cpp)
  // True when an editor shows the line's file (at its line when it names one).
  bool GoToError(const std::string& line, bool noParsing, const std::string& objectFileExt);
  // The node of the document whose file is `fileName`: in `project`, or in
  // every project when null. Excluded nodes only with `acceptExcluded`; in
  // C-object mode a generated C file leads to its Vx source by file name.
  ProjectNode* FindNodeForDocument(const std::string& fileName, Project* project, bool acceptExcluded,
                                   bool cObjectMode, bool* isExcluded = nullptr) const;
  ProjectNode* FindNodeForCompilingDocument(const std::string& fileName, bool includedFirst,
                                            bool* isExcluded = nullptr, bool* isCObject = nullptr) const;

  // ------------------------------------------------- ProjectViewIface
  BuildState buildInProgress() const override { return ReportedBuildState(); }
  // Asks an open project settings dialog to close; false when it refuses.
  bool CloseSettingsDialog() override;
  // Where the settings dialog is held while it runs (null when none).
  pdialogs::ProjectSettings** projectSettingsDialogSlot() { return &projectSettingsDialog_; }
  void DeleteNode(ProjectNode& node) override;  // rows only
  void AddNode(ProjectNode& node) override;
  void ShowBuildLog(bool clear) override;
  void DisplayCompiler(const CompilerConfig* compiler) override { DisplayCompilerLine(compiler); }
  void UpdateMakefiles(Project& project) override;
  void SetModifiedDocument(bool modified) override { modifiedDocument_ = modified; }
  void Redraw() override;
  // Takes the tree's colours from the active colour scheme (after a settings change too).
  void ApplyColors() override;

 signals:
  // What BuildInProgress() reports changed; the menus, the tool bar and the
  // tree's popup follow it.
  void BuildStateChanged(vide::BuildState state);

 public:

  // ------------------------------------------------ ProjectViewService
  QWidget* Widget() override { return this; }
  bool HasProject() const override { return project != nullptr; }
  WorkspaceModel* Workspace() override { return workspace_ ? this : nullptr; }
  BuildState BuildInProgress() const override { return ReportedBuildState(); }
  void SetStopBuild(bool stop) override { stopBuild = stop; }
  bool IsTargetExecutable() const override;
  void DisplayCompiler(const std::string* compiler) override;
  bool PrepareCompiler(size_t projectIndex, const std::string* compiler, bool silent) override;
  // Whether the workspace may close: refused during a build; with modified
  // projects the user is asked.
  bool CloseConfirmation(bool parentClosing) override;
  void Run(Command command, bool selection) override;
  bool SaveModifiedProjects() override { return OnSaveFile(); }
  bool HasModifiedProjects() const override { return modifiedDocument_ && !ModifiedProjects().empty(); }
  std::optional<std::string> CompileNodeName(const std::string& fileName) override;
  void CompileDocument(const std::string& fileName) override;
  bool GoToError(const std::string& line, bool noParsing) override;
  bool GoToCodeLocation(const std::string& line) override;

  // ----------------------------------------------------- WorkspaceModel
  std::vector<ProjectConfigs> Projects() const override;
  std::optional<std::string> ActiveCompiler() const override;
  void SetActiveCompiler(const std::string& name) override;
  int BitDepth() const override;
  void SetBitDepth(int bits) override;
  void SelectActiveConfig(const std::string& name) override;
  bool Save() override;
  void StopAutosave() override;

  // The compiler the commands use: the workspace's active one looked up in
  // the live list (null when none).
  std::shared_ptr<CompilerConfig> CurrentCompiler() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The build's turns of the event loop (buildcommands.cpp).
  std::unique_ptr<BuildPump> MakePump() const;
  void UpdateRowText(const ProjectNode& node);
  // The file node of `fileName` below `top` gets (or loses) its modified mark.
  void MarkDocumentNodes(ProjectNode& top, const std::string& fileName, bool modified = true);
  // The folder of a new file node, made on disk (inside the project only) once the file is named.
  void MakeFolderOnDisk(const ProjectNode& file);
  void SetRowIcon(QTreeWidgetItem* row, NodeIcons icon);
  void DeleteRows(ProjectNode& node);
  // A row for `node`, not yet in the tree; a node with children is left
  // pending, its children's rows to be made by FillRows.
  QTreeWidgetItem* MakeRow(ProjectNode& node);
  // The rows of a pending node's children, put under its row at once.
  void FillRows(ProjectNode& node);
  // Fills pending nodes until about `rows` rows were made; the rest goes on
  // at the next GUI turn.
  void FillSome(int rows);
  // The next batch at the next GUI turn, unless held or nothing is left.
  void ScheduleFill();
  // The row of a live node, making the rows on its way down first.
  QTreeWidgetItem* EnsureRow(const ProjectNode& node);
  // The view holds a modified document and `project`'s top node is marked modified.
  void MarkProjectModified(Project& project);
  void MakeCurrentRow(const ProjectNode& node);
  void AddPopupItems(QMenu& menu, ProjectNode& node, Qt::KeyboardModifiers modifiers, BuildOutputMode mode);
  // The project of a command: by the current row or the active document.
  Project* ChooseProject(MenuItem item, bool compilingDocument) const;
  Project* CurrentRowProject() const;
  Project* MainProject() const;
  std::unique_ptr<WorkspaceBuildContext> MakeBuildContext();
  void SetBuildState(BuildState state);
  // Prepares the build (a fresh log, the compiler line), logs `format` with the project's and the
  // configuration's names, and builds; with `freshLog` false the log goes on without the compiler line.
  bool AnnounceAndBuild(Project& project, BuildType buildType, const CompilerConfig* compiler, ProjectConfig* config,
                        int bitDepth, BuildOutputMode outputMode, const char* format, bool freshLog);
  // The debugger holds `config` of `project` and the user keeps the session (asked as `title`),
  // or it did not stop for `stopFor`: the command leaves the project alone.
  bool KeepsDebugSession(Project& project, ProjectConfig* config, const CompilerConfig* compiler, BuildType stopFor,
                         const std::string& title);
  // What relink, rebuild and install act on: the project `item` chooses, its active configuration and
  // the compiler in use; none without a project or when its debug session is kept.
  struct BuildTarget {
    Project& project;
    ProjectConfig* config;
    std::shared_ptr<CompilerConfig> compiler;
  };
  std::optional<BuildTarget> ChooseBuildTarget(MenuItem item, const std::string& title, BuildType stopFor);
  // The start of a compile or clean of `nodes`: the modified documents of `project` that lie within
  // one of them are saved, then the build is prepared. False when a document could not be saved.
  bool PrepareFileOperation(Project& project, const std::vector<ProjectNode*>& nodes, bool cObjectMode);
  // A debug compile of the current row: a project is built first, a file compiled; then, unless that
  // was stopped, `compileMode` runs on the row.
  bool CompileRowAfterBuild(MenuItem item, unsigned modifiers, SingleFileCompileMode compileMode);
  // The path a no-location line resolves to (a makefile, a resource, a node, an object's source).
  std::optional<std::string> ResolveNamedFile(const std::string& fileText, const std::string& objectFileExt);
  bool DebugBuildFirst();
  // A command is running (its cleaning and preparation included, not only
  // the build itself): the event loop turns inside it must not start another.
  bool Busy() const { return ReportedBuildState() != BuildState::none; }
  struct Running {
    explicit Running(ProjectView& v) : view(v) {
      ++view.running_;
      view.NoteBuildState();
    }
    ~Running() {
      if (--view.running_ == 0) view.ResumePendingReloads();
      view.NoteBuildState();
    }
    ProjectView& view;
  };
  // What the model and the shell are told: a command that is still cleaning
  // or preparing counts as building, so that nothing reloads a project or
  // closes the IDE under it.
  BuildState ReportedBuildState() const {
    return buildInProgress_ != BuildState::none ? buildInProgress_
           : running_ > 0                       ? BuildState::buildingMainProject
                                                : BuildState::none;
  }
  // Project files changed on disk during the command are reloaded now.
  void ResumePendingReloads();
  // The one place the build state's changes go out: whenever what
  // ReportedBuildState() says differs from what was last announced, the
  // shell's menus and tool bar recompute and BuildStateChanged is emitted.
  void NoteBuildState();
  BuildState announcedState_ = BuildState::none;

  ProjectViewHost& host_;
  QTreeWidget* fileList_ = nullptr;
  std::unique_ptr<vide::Workspace> workspace_;
  std::unordered_map<const ProjectNode*, QTreeWidgetItem*> rows_;
  // Nodes whose rows exist but whose children's rows do not yet, and the
  // order they are filled in (entries no longer pending are skipped).
  std::unordered_set<const ProjectNode*> pendingRows_;
  std::deque<ProjectNode*> fillQueue_;
  QTimer* fillTimer_ = nullptr;
  std::unique_ptr<BuildPump> pump_;
  QPointer<QMenu> popupMenu_;
  pdialogs::ProjectSettings* projectSettingsDialog_ = nullptr;
  BuildOutputMode popupBuildOutputMode_ = BuildOutputMode::normal;
  std::string fileDialogFolder_, resourceFileDialogFolder_;
  int untitledNumber_ = 1;
  bool modifiedDocument_ = false;
  int running_ = 0;
  // Refusals the current command's makefile generation logged, which the
  // checks before make do not repeat (buildcommands.cpp).
  std::vector<std::string> reportedProblems_;
  // The IDE's default objects folder when makefiles were last prepared, and
  // the projects without configurations whose makefile must follow its change.
  std::optional<std::string> defaultObjDir_;
  std::unordered_set<const Project*> followDefaultFolder_;
  void FollowDefaultFolders();
};

}  // namespace vide
