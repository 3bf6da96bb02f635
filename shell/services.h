// The narrow faces of the neighbours the shell drives: the project view,
// the documents (code editor, designer, viewers), the debugger and its
// views, the compiler library's current-context calls, the open workspace
// as the tool bar sees it, and modal questions. Each neighbour implements
// its face; without one the shell runs on its own fallbacks
// (plaineditor.h, plainprojectview.h), and tests install fakes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debugger/engine/mi/debuggersession.h"  // DebuggerState
#include "project/projectview_iface.h"  // BuildState
#include "runtime/sys/prompter.h"

class QMenu;
class QWidget;

namespace vide {

// The debugger's states the shell reads: the engine's own.
using mi::DebuggerState;

// One project as the tool bar's configuration box needs it.
struct ProjectConfigs {
  std::vector<std::string> configNames;  // names of its configurations ("" for an unnamed one)
  bool hasActiveConfig = false;          // the project has an active configuration
  std::string activeConfigName;          // its name; "" when it has none
};

// The open workspace as the shell sees it.
class WorkspaceModel {
public:
  virtual ~WorkspaceModel() = default;
  virtual std::vector<ProjectConfigs> Projects() const = 0;  // workspace order
  virtual std::optional<std::string> ActiveCompiler() const = 0;  // unset: nullopt
  virtual void SetActiveCompiler(const std::string& name) = 0;
  virtual int BitDepth() const = 0;  // 0, 32 or 64
  virtual void SetBitDepth(int bits) = 0;
  // Makes the configuration of exactly this name active in every project that has one.
  virtual void SelectActiveConfig(const std::string& name) = 0;
  virtual bool Save() = 0;
  virtual void StopAutosave() = 0;
};

// The live compiler configurations, in list order.
class CompilerList {
public:
  virtual ~CompilerList() = default;
  virtual std::vector<std::string> Names() const = 0;
};

// What the shell calls of the project view.
class ProjectViewService {
public:
  virtual ~ProjectViewService() = default;
  virtual QWidget* Widget() = 0;  // docked on the left, null for a headless fake
  virtual bool HasProject() const = 0;
  virtual WorkspaceModel* Workspace() = 0;  // null without one
  virtual BuildState BuildInProgress() const = 0;
  virtual void SetStopBuild(bool stop) = 0;
  virtual bool IsTargetExecutable() const = 0;
  virtual void ShowBuildLog(bool clear) = 0;
  // Writes the compiler line of `compiler` (null: no such compiler) into the build log.
  virtual void DisplayCompiler(const std::string* compiler) = 0;
  // Writes the compiler files of project `projectIndex` (workspace order).
  virtual bool PrepareCompiler(size_t projectIndex, const std::string* compiler, bool silent) = 0;
  virtual bool CloseConfirmation(bool parentClosing) = 0;
  virtual void SetModifiedDocument(bool modified) = 0;
  // The view's own Save (Ctrl+S in the tree): every modified project is
  // written; false when one could not be (it stays modified).
  virtual bool SaveModifiedProjects() { return true; }
  virtual bool HasModifiedProjects() const { return false; }
  // The nodes of an open document's file show (or lose) its modified mark.
  virtual void SetDocumentNodesModified(const std::string& /*fileName*/, bool /*modified*/) {}
  // A node of some project holds the file.
  virtual bool IsDocumentInProject(const std::string& /*fileName*/) const { return false; }
  // The active colour scheme changed: the tree takes its colours again.
  virtual void ApplyColors() {}

  enum class Command {
    build, relink, rebuild, cleanTarget, clean, realClean, regenerateMakefile, install, run,
    settings, browseFolder, debugResume, debugRestart, debugBreak, debugStop, debugStepInto,
    debugStepOver, debugStepOverSkip, debugStepOut, debugStepOutSkip
  };
  // `selection`: act on the projects selected in the tree (the view is active) or the main project.
  virtual void Run(Command command, bool selection) = 0;
  virtual bool DebugStart() = 0;

  // The name the "Compile %s" item shows for the document's node: the node's
  // name, or a C object node's name with the extension "c"; none when the
  // file is in no project.
  virtual std::optional<std::string> CompileNodeName(const std::string& fileName) = 0;
  virtual void CompileDocument(const std::string& fileName) = 0;
  // A clicked build-log line, and a clicked debug or find line; true when a document shows its place.
  virtual bool GoToError(const std::string& line, bool noParsing) = 0;
  virtual bool GoToCodeLocation(const std::string& line) = 0;
};

// What the shell asks of a document window (code editor, designer, viewer).
class Document {
public:
  enum class Kind { codeEditor, designer, other };
  virtual ~Document() = default;
  virtual Kind DocumentKind() const = 0;
  virtual std::string FileName() const = 0;  // "" for a new, never saved document
  virtual bool IsModified() const = 0;
  // Asked before the IDE (or the document) closes; false refuses.
  virtual bool CloseConfirmation(bool parentClosing) = 0;
  virtual void SetModifiedDocument(bool modified) = 0;
  // The document's own Edit menu, merged into the main window's; null for none.
  virtual QMenu* EditMenu() { return nullptr; }
  virtual bool Overwrite() const { return false; }
  // Code editor and designer: the designer's pending changes go into the source.
  virtual void UpdateFormCode() {}
  // Code editor: its form designer shown and activated.
  virtual void ViewDesigner() {}
  // Designer: its code editor; code editor: itself. Null for other kinds.
  virtual Document* CodeEditorDocument() { return nullptr; }
  // The editor's compiler-library state, opaque to the shell.
  virtual void* PrivateModule() { return nullptr; }
  virtual void* GlobalContext() { return nullptr; }
  virtual void* Defines() { return nullptr; }
  virtual void* Imports() { return nullptr; }
  virtual void* DesignerHandle() { return nullptr; }
  // Text documents: the text as UTF-8 (nullopt for other kinds), and byte
  // ranges of it, as (start, length), ascending and apart, replaced with
  // `text` as one undoable edit (Replace in Files). False changes nothing.
  virtual std::optional<std::string> DocumentText() const { return std::nullopt; }
  virtual bool ReplaceTextRanges(const std::vector<std::pair<std::size_t, std::size_t>>& /*ranges*/,
                                 std::string_view /*text*/) {
    return false;
  }
  // Viewers that save their own file: true while the file on disk is the one
  // the document wrote last, so that its own save is not taken for a change
  // by another application.
  virtual bool FileIsAsSaved() const { return false; }
};

// The compiler library's current-state calls made when the active document changes.
class CompilerContext {
public:
  virtual ~CompilerContext() = default;
  virtual void SetPrivateModule(void* module) = 0;
  virtual void SetCurrentContext(void* context) = 0;
  virtual void SetTopContext(void* context) = 0;
  virtual void SetGlobalContext(void* context) = 0;
  virtual void SetDefines(void* defines) = 0;
  virtual void SetImports(void* imports) = 0;
  virtual void SetActiveDesigner(void* designer) = 0;
  virtual void SetInIDE(bool inIDE) = 0;
};

class DebuggerService {
public:
  virtual ~DebuggerService() = default;
  virtual DebuggerState State() const = 0;
  virtual bool IsActive() const = 0;
  virtual void Stop() = 0;
  // GDB works on a watch's evaluation at a stop: Break can abandon it.
  virtual bool IsEvaluating() const { return false; }
};

// A running find in files as the shell stops it.
class FindInFilesControl {
public:
  virtual ~FindInFilesControl() = default;
  virtual bool IsRunning() const = 0;
  // First call: stop after the current file; later calls: stop at once.
  virtual void RequestStop() = 0;
  virtual void StopAndWait() = 0;
};

}  // namespace vide
