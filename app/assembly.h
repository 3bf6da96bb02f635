// The whole IDE as the program starts it: the application object with the
// code editor, the project view, the viewers and the new project dialog
// joined to the shell. main() runs it; journey tests start exactly this.
#pragma once

#include <QStringList>

#include <memory>

namespace vide::pdialogs {
class ProjectDialogsHost;
}

namespace vide {

class IDEApp;
class CodeParser;
class ShellEditorHost;
class ShellProjectViewHost;

class AssembledIDE {
public:
  // The compiler library must have been loaded (or failed to) before.
  explicit AssembledIDE(const QStringList& arguments);
  // Documents and the project view call their hosts while they go: they go first.
  ~AssembledIDE();
  AssembledIDE(const AssembledIDE&) = delete;
  AssembledIDE& operator=(const AssembledIDE&) = delete;

  IDEApp& app() { return *app_; }
  // IDEApp::Init: false when the IDE cannot run.
  bool Init();

private:
  std::unique_ptr<CodeParser> parser_;  // outlives every editor
  std::unique_ptr<IDEApp> app_;
  std::unique_ptr<ShellEditorHost> editorHost_;
  std::unique_ptr<ShellProjectViewHost> viewHost_;
  std::unique_ptr<pdialogs::ProjectDialogsHost> newProjectHost_;
};

}  // namespace vide
