// Registers the shell's compiled-in resources (icons, the cross-platform
// make file); a static library must do this explicitly.
#pragma once

namespace vide {

void InitShellResources();

}  // namespace vide
