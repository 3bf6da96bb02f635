// Dovra_init: loads the data-access module and binds it, every look-up in the loaded module.
#include "bindings/bind.h"

#include VARDO_BIND_HEADER

extern "C" VARDO_BIND_EXPORT vModule* Dovra_init(vModule* fromModule) {
  // A null module has nowhere to load into: reported like any other failed load.
  vModule* dovra = fromModule ? vModule_Load(fromModule, "Dovra", 1) : nullptr;
  if (!dovra) {
    vardo::bind::ReportUnloadable("Dovra");
    return nullptr;
  }
  vardo::bind::Run(vardo_bind_steps_Dovra, vardo_bind_count_Dovra, dovra);
  return dovra;
}
