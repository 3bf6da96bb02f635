// The IDE around a workspace: what the workspace changes in the GUI (logs,
// debug views, tool bar, project view, editors, messages) and the services
// it asks for. The shell implements it; tests fake it. A workspace without
// a host (command-line tools) skips every call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vide {

class Breakpoint;
class CodeEditorIface;
class DebuggerIface;
class OpenedFileInfo;
class Project;
class ProjectNode;

class WorkspaceHost {
 public:
  virtual ~WorkspaceHost() = default;

  // A new workspace starts with empty logs and debug views: the output
  // panel's build and debug logs, the call stack, watches, threads and
  // breakpoints views.
  virtual void ClearLogsAndDebugViews() = 0;

  // Breakpoints view.
  virtual void UpdateBreakpointRow(Breakpoint& breakpoint) = 0;
  virtual void RemoveBreakpointRow(Breakpoint& breakpoint) = 0;
  virtual void RedrawBreakpointsView() = 0;

  // Tool bar, menus, project view, find in files, file dialogs.
  virtual void UpdateToolBarActiveConfigs(bool selectionOnly) = 0;
  virtual void SelectToolBarBitDepth(int bitDepth) = 0;
  virtual void RedrawProjectView() = 0;
  virtual void UpdateDebugMenus() = 0;
  virtual void RemoveFindInFilesProjectItem(Project& project) = 0;
  virtual void UpdateFileDialogsLocation(std::string_view folder, bool remember) = 0;
  // Makes a node's row visible in the project view.
  virtual void ExpandRowsToRoot(ProjectNode& node) = 0;

  // A modal message box owned by the main window.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;

  // Documents. OpenFile opens a file visibly, never creating it; null when
  // it did not open. FindEditor: the first document window whose file name
  // is `absolutePath` (exact match first, then ignoring case).
  virtual CodeEditorIface* OpenFile(std::string_view path, bool noParsing) = 0;
  virtual CodeEditorIface* FindEditor(std::string_view absolutePath) = 0;
  // A record is about to be freed: an editor still holding it must let go.
  virtual void OpenedFileInfoDropped(OpenedFileInfo& info) = 0;

  // The -debug-start argument: pending once, then cleared.
  virtual bool debugStart() const = 0;
  virtual void ClearDebugStart() = 0;
  // Debug > Start with the Start/Resume menu item.
  virtual void MenuDebugStart() = 0;

  // The compiler library's source folders (null: none).
  virtual void SetSourceDirs(const std::vector<std::string>* dirs) = 0;

  virtual DebuggerIface* debugger() = 0;
};

}  // namespace vide
