// The program's modules as the assembly starts them: every registration in
// the modules' order, and the module instances made at their places in the
// application's order (and released at the same places going back).
#pragma once

#include "shell/ideapp.h"

namespace vide {

// Registers what each module of the assembled IDE owns, in the modules'
// order; once is enough, a second time changes nothing.
void RegisterModules();

// The create and release steps of the modules whose instances come with the
// code editor, the project view and the new project dialog.
ModuleInstanceStepsByName ModuleInstanceSteps();

}  // namespace vide
