// Puts the new project dialog into the shell: Project > New... and a
// project file on the command line that does not exist yet.
#pragma once

#include <memory>

namespace vide::pdialogs {
class ProjectDialogsHost;
}

namespace vide {

class IDEApp;

// The dialogs' host, which the caller keeps while the application lives.
[[nodiscard]] std::unique_ptr<pdialogs::ProjectDialogsHost> InstallNewProjectDialog(IDEApp& app);

}  // namespace vide
