// Puts the new project dialog into the shell: Project > New... and a
// project file on the command line that does not exist yet.
#pragma once

namespace vide {

class IDEApp;

void InstallNewProjectDialog(IDEApp& app);

}  // namespace vide
