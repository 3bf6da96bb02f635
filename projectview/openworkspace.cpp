/*
 * Turns a chosen path into a loaded workspace: the extension decides whether it names a project or
 * a workspace, and a result without projects counts as a failure.
 */
#include "projectview/openworkspace.h"

#include "project/project.h"
#include "runtime/sys/path.h"

namespace vide {

namespace sys = vardo::sys;

std::unique_ptr<Workspace> OpenWorkspaceOrProject(std::string_view path, const WorkspaceEnv& env, std::string* error) {
  const std::string ext = sys::GetExtension(path);
  const bool project = ext == ProjectExtension;
  const std::string wsPath = project ? sys::ChangeExtension(path, WorkspaceExtension) : std::string(path);
  WorkspaceLoadReport report;
  std::unique_ptr<Workspace> ws = LoadWorkspace(wsPath, project ? path : std::string_view(), env, &report);
  if (ws && ws->projects.empty()) {
    report.message = wsPath + ": " + "no project could be loaded";
    ws.reset();
  }
  // The loader's own message wins; the general text is used only when it gave none.
  if (!ws && error) *error = report.message.empty() ? wsPath + ": cannot be opened" : report.message;
  return ws;
}

}  // namespace vide
