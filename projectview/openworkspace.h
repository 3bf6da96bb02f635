// Opening what the user chose (a workspace file or a project file) as the
// workspace the project view shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "project/workspacefile.h"

namespace vide {

// A .vws file is read as it is. For a project file the workspace of the
// same name beside it is read, or made around the project (and saved) when
// there is none. Null, with `error` set, when nothing could be opened.
std::unique_ptr<Workspace> OpenWorkspaceOrProject(std::string_view path, const WorkspaceEnv& env, std::string* error);

}  // namespace vide
