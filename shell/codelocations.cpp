// Going from a line of the output panel to the file, line and column it
// names. The reading of the line and the file search are find in files'
// (shell/find/codelocation.h); this is the workspace window's side.
#include <QMdiSubWindow>

#include "project/editor_iface.h"
#include "project/workspace.h"
#include "settings/compilerconfig.h"
#include "runtime/sys/file.h"
#include "shell/find/codelocation.h"
#include "shell/ideworkspace.h"

namespace vide {

// The lambda asks for the current project when the search needs it, not now. It holds this window,
// so the search must not outlive it.
std::unique_ptr<FileSearchWorkspace> IDEWorkSpace::MakeFileSearch() const {
  return std::make_unique<WorkspaceFileSearch>(model(), services_.compilers, [this] { return CurrentProject(); });
}

// Falls back to "o" without a workspace, a compiler list or a matching configuration. A workspace
// with no active compiler looks up the empty name.
std::string IDEWorkSpace::ActiveObjectFileExt() const {
  Workspace* ws = model();
  if (!ws || !services_.compilers) return "o";
  const auto& name = ws->activeCompiler();
  const auto config = services_.compilers->GetCompilerConfigByName(name ? *name : std::string());
  return config ? config->objectFileExt() : "o";
}

// Focus moves only when the project view reports that it went somewhere; otherwise it stays where
// it is.
void IDEWorkSpace::OnGotoError(const std::string& line, bool noParsing) {
  if (projectView_ && projectView_->GoToError(line, noParsing)) FocusActiveDocumentLater();
}

// Without findScope_ the line is resolved with no project and an empty folder.
void IDEWorkSpace::OnCodeLocationParseAndGoTo(const std::string& line) {
  const Project* project = nullptr;
  std::string dir;
  if (findScope_) std::tie(project, dir) = findScope_();
  if (CodeLocationParseAndGoTo(line, project, dir, ActiveObjectFileExt())) FocusActiveDocumentLater();
}

void IDEWorkSpace::FocusActiveDocumentLater() {
  // After the double-click that asked for it is over, or the panel would keep the focus.
  QueueCommand([this] {
    // Looked up when the queued command runs, so a document closed or switched in between is not
    // touched through a stale pointer.
    if (QWidget* document = ActiveDocumentWidget()) {
      document->activateWindow();
      document->setFocus(Qt::OtherFocusReason);
    }
  });
}

// False when the line names no file that can be found, and also when the file went to ShellOpen,
// as GoToCodeLocation decides.
bool IDEWorkSpace::CodeLocationParseAndGoTo(const std::string& line, const Project* project, const std::string& dir,
                                            const std::string& objectFileExt) {
  const std::unique_ptr<FileSearchWorkspace> search = MakeFileSearch();
  const std::optional<ResolvedLocation> found = ResolveCodeLocation(*search, line, project, dir, objectFileExt);
  return found && GoToCodeLocation(found->path, found->attributes, found->line, found->column);
}

// Returns the file's attributes, or 0 when nothing was found; path and outNode are then left as
// they were. A file found without a project node also leaves outNode alone, so callers should
// initialise it.
unsigned IDEWorkSpace::FindFilePath(const std::string& fileName, const std::string& dir, const Project* project,
                                    ProjectNode** outNode, std::string& path, const std::string& objectFileExt) {
  const std::unique_ptr<FileSearchWorkspace> search = MakeFileSearch();
  const FoundFile found = vide::FindFilePath(*search, fileName, dir, project, objectFileExt);
  if (!found) return 0;
  path = found.path;
  if (outNode && found.node) *outNode = found.node;
  return found.attributes;
}

// True only when a document was opened here. Handing a file or folder to ShellOpen gives false, so
// the callers above don't pull the focus back to this window.
bool IDEWorkSpace::GoToCodeLocation(const std::string& path, unsigned attributes, int line, int column) {
  std::vector<std::string> extensions;
  if (services_.shellOpenExtensions)
    extensions.assign(services_.shellOpenExtensions->begin(), services_.shellOpenExtensions->end());
  const LocationAction action = DecideLocationAction(path, attributes, extensions);
  switch (action.kind) {
    case LocationAction::Kind::openDocument: return OpenFileAtLocation(path, line, column) != nullptr;
    case LocationAction::Kind::shellOpenFile:
    case LocationAction::Kind::shellOpenFolder:
      ShellOpen(QString::fromStdString(action.path));
      break;
    case LocationAction::Kind::none: break;
  }
  return false;
}

// Returns null when the path went to ShellOpen or no document could be opened.
QWidget* IDEWorkSpace::OpenFileAtLocation(const std::string& path, int line, int column) {
  std::vector<std::string> extensions;
  if (services_.shellOpenExtensions)
    extensions.assign(services_.shellOpenExtensions->begin(), services_.shellOpenExtensions->end());
  // A path that is known to be a regular file: the decision rests on its extension alone.
  const LocationAction action = DecideLocationAction(path, vardo::sys::isFile, extensions);
  if (action.kind != LocationAction::Kind::openDocument) {
    ShellOpen(QString::fromStdString(action.path));
    return nullptr;
  }
  QWidget* document = OpenFile(QString::fromStdString(path), false, true, QString::fromStdString(action.fileType),
                               OpenCreateIfFails::no, OpenMethod::normal, false);
  if (auto* editor = dynamic_cast<CodeEditorIface*>(document); editor && line > 0) {
    editor->GoToLineNum(line - 1);
    editor->GoToPosition(line - 1, column > 0 ? column - 1 : 0);
  }
  return document;
}

}  // namespace vide
