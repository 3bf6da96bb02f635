// Registration side of the runtime stand-in: how the runtime itself and the modules it loads
// put classes, members and functions in place for the by-name look-ups of vardo_abi.h.
#pragma once

#include "runtime/com/abi/vardo_abi.h"

#include <cstdint>
#include <string_view>

namespace vardo::com::abi {

using Constructor = void (*)(vInstance*);
using Destructor = void (*)(vInstance*);

// A module instance of class Module owned by the runtime; `application` may be null for
// the runtime's own module until an application exists.
vModule* CreateModule(std::string_view name, vInstance* application);
void ImportModule(vModule* into, vModule* imported);

// structSize is the class's own data size; typeSize the size of a value of a data type.
vClass* RegisterClass(vModule* module, std::string_view name, vClass* base, int32_t structSize,
                      int32_t typeSize = 0, Constructor constructor = nullptr,
                      Destructor destructor = nullptr);
vMethod* RegisterMethod(vClass* cls, std::string_view name, void* function);
// A new virtual-table slot, or an override of the base's slot of the same name.
vMethod* RegisterVirtualMethod(vClass* cls, std::string_view name, void* function);
vProperty* RegisterProperty(vClass* cls, std::string_view name, void* set, void* get,
                            void* isSet = nullptr);
// Named after the full name of the type it converts to (setter) and from (getter).
vProperty* RegisterConversion(vClass* cls, std::string_view typeName, void* set, void* get);
vGlobalFunction* RegisterFunction(vModule* module, std::string_view name, void* function);

template <typename T> T* Data(vInstance* instance, const vClass* cls) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(instance) + cls->offset);
}

template <typename F> void* Fn(F* function) { return reinterpret_cast<void*>(function); }

// Entry point a loadable module exports; returns false when the module cannot start.
using ModuleEntry = bool (*)(vModule* module);
inline constexpr const char* kModuleEntryName = "__vardo_Module_Load";

}  // namespace vardo::com::abi
