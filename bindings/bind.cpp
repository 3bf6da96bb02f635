/*
 * Fills the globals of a binding by walking a descriptor table and looking up its names in one
 * module. A class step leaves the address of its global and a skip flag in local state, which the
 * member steps after it use, so a table must list a class ahead of its members. Function steps do
 * not depend on that state.
 */
#include "bindings/bind.h"

#include <cstdio>
#include <cstring>

namespace vardo::bind {
namespace {

// The globals are plain data of many pointer types; the descriptor only has their address.
void StorePointer(void* global, void* value) { std::memcpy(global, &value, sizeof value); }

}  // namespace

void Run(const vardo_bind_step* steps, std::size_t count, vModule* module) {
  vClass** classGlobal = nullptr;
  bool skipMembers = false;
  for (std::size_t i = 0; i < count; ++i) {
    const vardo_bind_step& s = steps[i];
    switch (s.op) {
      case vardo_bind_class:
        classGlobal = static_cast<vClass**>(s.record);
        *classGlobal = vSystem_FindClass(module, s.name);
        // Set afresh by each class step, so a missing class skips only its own members and the
        // next class starts clean.
        skipMembers = s.hasMembers && !*classGlobal;
        break;
      case vardo_bind_method:
      case vardo_bind_virtual: {
        // The second test covers a member step that comes before any class step.
        if (skipMembers || !classGlobal) break;
        vMethod* m = vClass_FindMethod(*classGlobal, s.name, module);
        *static_cast<vMethod**>(s.record) = m;
        if (!m) break;
        if (s.op == vardo_bind_virtual)
          *static_cast<int32_t*>(s.target) = m->vid;
        else
          StorePointer(s.target, m->function);
        break;
      }
      case vardo_bind_property: {
        if (skipMembers || !classGlobal) break;
        vProperty* p = vClass_FindProperty(*classGlobal, s.name, module);
        *static_cast<vProperty**>(s.record) = p;
        if (!p) break;
        // Copied also when the record has no such accessor: the global then becomes null.
        if (s.set) StorePointer(s.set, p->Set);
        // A null address in the step means that this accessor is not bound.
        if (s.get) StorePointer(s.get, p->Get);
        if (s.isSet) StorePointer(s.isSet, p->IsSet);
        break;
      }
      case vardo_bind_function: {
        vGlobalFunction* f = vSystem_FindFunction(module, s.name);
        *static_cast<vGlobalFunction**>(s.record) = f;
        if (f) StorePointer(s.target, f->function);
        break;
      }
    }
  }
}

void ReportUnloadable(const char* moduleName) {
  std::printf("Unable to load Vx module: %s\n", moduleName);
}

}  // namespace vardo::bind
