// Vx_init: creates the runtime when asked, loads the runtime module and binds the core.
#include "bindings/bind.h"

#include VARDO_BIND_HEADER

extern "C" VARDO_BIND_EXPORT vInstance* Vx_init(vModule* fromModule, int32_t loadVardo,
                                                int32_t guiApp, int32_t argc, char** argv) {
  const char* runtimeName = loadVardo ? "vardo" : "vardoCOM";
  if (!fromModule) {
    fromModule = __vardo_COM_Initialize(guiApp, argc, argv);
    if (!fromModule) {
      __thisModule = nullptr;
      vardo::bind::ReportUnloadable(runtimeName);
      return nullptr;
    }
    // The program's own reference; nothing ever releases it.
    ++fromModule->_refCount;
  }
  __thisModule = fromModule;
  if (!vModule_Load(fromModule, runtimeName, 1)) {
    vardo::bind::ReportUnloadable(runtimeName);
    return nullptr;
  }
  // Every look-up in the module bound against, not in the one the load returned.
  vardo::bind::Run(vardo_bind_steps_Vx, vardo_bind_count_Vx, fromModule);
  // Without the class Module there is no way to reach the application object.
  if (!class_Module) return nullptr;
  auto* data = reinterpret_cast<vModuleData*>(reinterpret_cast<char*>(fromModule) + class_Module->offset);
  return data->application;
}
