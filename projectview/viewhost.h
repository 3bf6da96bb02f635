// What the project view needs of the IDE around it: the build log and the
// output panel, the status bar, the documents, menu refreshes, questions to
// the user, the compiler configurations and the debugger. The shell
// implements ProjectViewHost; tests fake it. The view never reaches the
// shell's windows otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class CodeEditorIface;
class CompilerConfig;
class CompilerConfigs;
class Document;
class IDEColorScheme;
class IDESettings;
class LogSink;
class Project;
class ProjectConfig;
class Prompter;
class ProjectNode;
class ProjectView;

// What the node properties window is opened for: a node shown as it is, or
// an untitled file or folder just added that the user names now.
enum class NodePropertiesMode : int { normal = 0, newFile = 1, newFolder = 2 };

// The debugger as the project view drives it. The GDB engine implements it.
class ProjectViewDebugger {
 public:
  virtual ~ProjectViewDebugger() = default;
  // A session is running or stopped.
  virtual bool isActive() const = 0;
  // A session is prepared (loaded, running or stopped).
  virtual bool isPrepared() const = 0;
  // The configuration the prepared session was started with (null: common settings).
  virtual const ProjectConfig* config() const = 0;

  virtual void Start(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind) = 0;
  virtual void Restart(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                       bool useValgrind) = 0;
  virtual void StepInto(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                        bool useValgrind) = 0;
  virtual void StepOver(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind,
                        bool skipBreakpoints) = 0;
  virtual void StepOut(bool skipBreakpoints) = 0;
  virtual void Resume() = 0;
  virtual void Break() = 0;
  virtual void Stop() = 0;
  // Forgets what a session learnt about the shown workspace.
  virtual void ResetSessionData() {}
};

class ProjectViewHost {
 public:
  virtual ~ProjectViewHost() = default;

  // The output panel's build log.
  virtual LogSink& buildLog() = 0;
  // Shows the output panel with its build tab selected; with `clear` the
  // build log is emptied first.
  virtual void ShowBuildTab(bool clear) = 0;
  // Status bar text ("" clears it), shown at once.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual Prompter& prompter() = 0;

  // The IDE's document windows in window order, and the active one (null: none).
  virtual std::vector<Document*> Documents() = 0;
  virtual Document* ActiveDocument() = 0;
  // The document's save command; false when it could not be saved (the
  // document reports why itself).
  virtual bool SaveDocument(Document& document) = 0;
  // Opens (or activates) a file visibly without creating it; null when it did not open.
  virtual CodeEditorIface* OpenFile(const std::string& path, bool noParsing) = 0;
  // Opens the file of a tree node: a file that is not on disk is offered to
  // be made ("File doesn't exist. Create?"). The default is OpenFile.
  virtual CodeEditorIface* OpenNodeFile(const std::string& path, bool noParsing) { return OpenFile(path, noParsing); }
  // A project file was renamed on disk: an open document of it takes the new name.
  virtual void DocumentRenamed(const std::string& /*from*/, const std::string& /*to*/) {}
  // The shell's resolution of a file name named in the output (against the
  // project, the other projects' folders and object files); nullopt when it
  // resolves nothing.
  virtual std::optional<std::string> FindFilePath(const std::string& /*fileName*/, Project* /*project*/,
                                                  std::string_view /*objectFileExt*/) {
    return std::nullopt;
  }
  // Hands a folder or document to the desktop's program for it.
  virtual bool ShellOpen(const std::string& target);
  // Escape in the tree: activates the active document, else hides the
  // output panel and the debug views.
  virtual void EscapeFromTree() {}

  // Menu and tool bar state.
  virtual void UpdateBuildMenus() {}
  virtual void UpdateDebugMenus() {}
  virtual void UpdateMenus() {}
  virtual void UpdateToolBarActiveConfigs(bool /*selectionOnly*/) {}
  // True when a debug session runs and the user answers No to terminating it.
  virtual bool DontTerminateDebugSession(const std::string& title) = 0;
  // Repaints the IDE's windows.
  virtual void Repaint() {}
  // The views emptied when the project view goes: build and debug logs,
  // call stack, watches, threads and breakpoints; the find tab shown emptied.
  virtual void ClearViewsOnDestroy() {}
  // Deletes the quick project's temporary folder.
  virtual void DestroyTemporaryProjectDir() {}

  // The IDE's loaded copy of crossplatform.mk ("" for the built-in text).
  virtual std::string crossPlatformMkFile() const { return {}; }
  // The live compiler configurations (null: none).
  virtual const CompilerConfigs* compilers() const = 0;
  virtual const IDESettings* ideSettings() const { return nullptr; }
  // The active colour scheme (null: the toolkit's colours).
  virtual const IDEColorScheme* colorScheme() const { return nullptr; }
  // The IDE's debugger, null when there is none.
  virtual ProjectViewDebugger* debugger() { return nullptr; }

  // ------------------------------------------------ tree editing windows
  // The Add Files (or Add Resources) dialog: multiple selection, starting in
  // `folder`. Nullopt when cancelled. The default runs a file dialog.
  virtual std::optional<std::vector<std::string>> ChooseFilesToAdd(const std::string& title, bool resources,
                                                                   const std::string& folder);
  // The "Import Folder" dialog starting at `folder`; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolderToImport(const std::string& folder);
  // Opens the node properties window for `node` (master: the view, placed
  // 100 right of and 100 below it). False when there is no such window; the
  // view then keeps a new node as it was added.
  // The default runs the project dialogs' window modally over the view.
  virtual bool ShowNodeProperties(ProjectView& view, ProjectNode& node, NodePropertiesMode mode);
  // The project settings dialog for `project` with `node` selected (null:
  // the project), run modally; false when there is none. The default runs
  // the project dialogs' one.
  virtual bool ShowProjectSettings(ProjectView& view, Project& project, ProjectNode* node);
  // A new, unmodified code editor for `path`, a file that does not exist yet
  // (a new file named in the properties window).
  virtual void NewCodeEditor(const std::string& /*path*/) {}
  // A new form in the file `path` (the node is in the project already): the
  // open document of that path activated and opened again, or the file
  // opened with parsing and `baseClass`'s designer writing the class
  // `className` into it; then the property sheet shown and the editor
  // switched to its designer with its code modified. Null when no editor
  // was obtained.
  virtual CodeEditorIface* OpenNewForm(const std::string& /*path*/, const std::string& /*className*/,
                                       const std::string& /*baseClass*/) {
    return nullptr;
  }
  // After the popup's Add New Form: the editor's code brought up to date and
  // the docked views laid out again.
  virtual void FinishNewForm(CodeEditorIface& /*editor*/) {}
  // The docked views laid out again after files were opened from the tree.
  virtual void UpdateDockedViewsLayout() {}
};

}  // namespace vide
