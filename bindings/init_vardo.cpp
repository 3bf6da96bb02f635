// vardo_init: binds graphics and 3D, GUI, network and system in a module that already has the
// runtime module "vardo" loaded; it loads nothing itself.
#include "bindings/bind.h"

#include VARDO_BIND_HEADER

extern "C" VARDO_BIND_EXPORT vModule* vardo_init(vModule* module) {
  if (!module) {
    vardo::bind::ReportUnloadable("vardo");
    return nullptr;
  }
  vardo::bind::Run(vardo_bind_steps_vardo, vardo_bind_count_vardo, module);
  return module;
}
