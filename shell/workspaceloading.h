// Opening the workspace of a workspace or project file, with the project's
// own workspace made around it or a damaged one kept aside.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "project/workspace.h"
#include "project/workspacefile.h"

namespace vide {

// Loads the workspace of a .vws file, or of a .vpj file's workspace of the
// same name (made around the project when missing; when that one is
// damaged it is kept aside as "<name>.vws.corrupt-<time>", a fresh one is
// made and the host says where the old one went). Null, with the reason in
// `report`, when nothing could be loaded.
std::unique_ptr<Workspace> OpenWorkspaceFile(const std::string& path, const WorkspaceEnv& env,
                                             WorkspaceLoadReport* report);
// Why a workspace file that can be read does not parse as one; none when it does
// (or cannot be read at all).
std::optional<std::string> DamagedWorkspaceReason(const std::string& path);

}  // namespace vide
