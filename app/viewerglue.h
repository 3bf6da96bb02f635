// Puts the picture and model viewers and the about box into the shell.
#pragma once

namespace vide {

class IDEApp;

// Pictures and 3D models open in their viewers; Help > About shows the about box.
void InstallViewers(IDEApp& app);

}  // namespace vide
