// The classes and functions the runtime module registers for itself.
#pragma once

#include "runtime/com/abi/vardo_abi.h"

#include <cstdint>

namespace vardo::com::abi {

// Registers into the runtime module (null module) and reports the classes the object model
// itself needs to lay out module instances.
void RegisterRuntimeClasses(vClass*& moduleClass, vClass*& applicationClass);
void InitApplication(vModule* app, vClass* applicationClass, int32_t guiApp, int32_t argc,
                     char** argv);

}  // namespace vardo::com::abi
