// Object model of the runtime stand-in: modules, class records, look-ups by name, instances,
// plus the fault switches and the look-up log that the binding tests drive.
#include "runtime/com/abi/registry.h"
#include "runtime/com/abi/runtime_classes.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef VARDO_ABI_RUNTIME_NAME
#error "VARDO_ABI_RUNTIME_NAME names the runtime module (vardo or vardoCOM)"
#endif

namespace vardo::com::abi {
namespace {

constexpr int32_t kAlign = 8;
// Rounds up to the next multiple of 8: 12 becomes 16, 16 stays 16 and 0 stays 0.
int32_t Aligned(int32_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

// rec.name points into the string beside it, so a record must not move once filled in. The maps
// therefore hold it through a unique_ptr.
struct MethodRec {
  std::string name;
  vMethod rec{};
};

struct PropertyRec {
  std::string name;
  vProperty rec{};
  vProperty withoutSetter{};  // handed out while the null-setter fault names this property
};

struct FunctionRec {
  std::string name;
  vGlobalFunction rec{};
};

// The owning side of a class. rec is what callers get; its name, _vTbl and impl point back into
// this object, which lives on the heap and stays put while the module's vector grows.
struct ClassImpl {
  std::string name;
  vClass rec{};
  std::vector<vFunction> vTbl;
  // std::less<> lets the maps be searched with a string_view without building a std::string first.
  std::map<std::string, std::unique_ptr<MethodRec>, std::less<>> methods;
  std::map<std::string, std::unique_ptr<PropertyRec>, std::less<>> properties;
  Constructor constructor = nullptr;
  Destructor destructor = nullptr;
};

struct ModuleImpl {
  std::string name;
  vModule* instance = nullptr;
  // Owns every class registered in the module, while classByName holds plain pointers into it.
  // When a name is registered twice, the look-up gives the later class and the earlier one stays
  // alive.
  std::vector<std::unique_ptr<ClassImpl>> classes;
  std::map<std::string, ClassImpl*, std::less<>> classByName;
  std::map<std::string, std::unique_ptr<FunctionRec>, std::less<>> functions;
  std::vector<vModule*> imports;
};

// view holds pointers into the three strings beside it, so an entry must stay where it was built.
// The deque in Runtime grows at its end without moving earlier entries.
struct StoredLogEntry {
  std::string module, className, name;
  vardo_abi_LogEntry view{};
};

struct Runtime {
  std::deque<std::unique_ptr<ModuleImpl>> modules;
  // Doubles as the "already set up" mark for EnsureRuntimeModule and as the target of
  // registrations made with a null module.
  ModuleImpl* runtimeModule = nullptr;
  std::map<std::string, vModule*, std::less<>> libraryModules;  // loaded by name
  vClass* moduleClass = nullptr;
  vClass* applicationClass = nullptr;

  std::map<vardo_abi_Fault, std::set<std::string, std::less<>>> faults;
  bool logging = false;
  std::deque<StoredLogEntry> log;

  // Names are matched exactly. Member faults use the "Class.member" form that MemberKey builds.
  bool Faulted(vardo_abi_Fault fault, std::string_view name) const {
    auto it = faults.find(fault);
    return it != faults.end() && it->second.count(name) != 0;
  }
};

// Lives as long as the process: records handed out stay valid through exit handlers.
Runtime& Rt() {
  static Runtime* runtime = new Runtime;
  return *runtime;
}

// The record is reached through the instance's Module data, so moduleClass must be set before a
// non-null module is passed in. This also works for an Application, whose data follows the Module
// part.
ModuleImpl* ModuleOf(vModule* module) {
  if (!module) return nullptr;
  return static_cast<ModuleImpl*>(Data<vModuleData>(module, Rt().moduleClass)->impl);
}

ClassImpl* ClassOf(vClass* cls) { return cls ? static_cast<ClassImpl*>(cls->impl) : nullptr; }

std::string ModuleName(vModule* module) {
  ModuleImpl* impl = ModuleOf(module);
  return impl ? impl->name : std::string();
}

// The strings are copied first and the view is filled last, so an entry does not depend on the
// caller's buffers and its pointers refer to strings that no longer change.
void Log(vardo_abi_LogOp op, vModule* module, vClass* cls, const char* name, bool found) {
  Runtime& rt = Rt();
  if (!rt.logging) return;
  StoredLogEntry& e = rt.log.emplace_back();
  e.module = ModuleName(module);
  e.className = cls ? cls->name : "";
  e.name = name ? name : "";
  e.view = {op, e.module.c_str(), e.className.c_str(), e.name.c_str(), found ? 1 : 0};
}

void EnsureRuntimeModule();

// Allocates the Module instance of a module record; the classes Module and Application exist
// once the runtime module registered them.
vModule* NewModuleInstance(ModuleImpl* impl, vClass* cls, vInstance* application) {
  vInstance* instance = vInstance_New(cls);
  // The offset comes from Module even when cls is Application, because a derived class keeps its
  // base's data at the base's offset.
  auto* data = Data<vModuleData>(instance, Rt().moduleClass);
  data->application = application;
  data->name = impl->name.c_str();
  data->impl = impl;
  impl->instance = instance;
  return instance;
}

// Builds the runtime module on first use. Module instances need the class Module, and that class
// needs a module to live in, so the record comes first, then the classes, then the instance.
void EnsureRuntimeModule() {
  Runtime& rt = Rt();
  if (rt.runtimeModule) return;
  auto impl = std::make_unique<ModuleImpl>();
  impl->name = VARDO_ABI_RUNTIME_NAME;
  // Set before registration, since RegisterClass and RegisterFunction fall back to this record
  // when they are given a null module.
  rt.runtimeModule = impl.get();
  rt.modules.push_back(std::move(impl));
  // The classes of the runtime module are registered against a module whose instance does not
  // exist yet; RegisterClass only needs the record.
  RegisterRuntimeClasses(rt.moduleClass, rt.applicationClass);
  NewModuleInstance(rt.runtimeModule, rt.moduleClass, nullptr);
  // Everything registered above copied a null instance as its module; these two loops fill in the
  // real one.
  for (auto& c : rt.runtimeModule->classes) c->rec.module = rt.runtimeModule->instance;
  for (auto& [n, f] : rt.runtimeModule->functions) f->rec.module = rt.runtimeModule->instance;
}

// Searches the module's own classes first, then its imports depth first in the order they were
// added. The seen set ends the walk when modules import each other and keeps a shared import from
// being searched twice.
ClassImpl* FindClassIn(ModuleImpl* module, std::string_view name, std::set<ModuleImpl*>& seen) {
  if (!module || !seen.insert(module).second) return nullptr;
  if (auto it = module->classByName.find(name); it != module->classByName.end()) return it->second;
  for (vModule* imported : module->imports)
    if (ClassImpl* c = FindClassIn(ModuleOf(imported), name, seen)) return c;
  return nullptr;
}

FunctionRec* FindFunctionIn(ModuleImpl* module, std::string_view name, std::set<ModuleImpl*>& seen) {
  if (!module || !seen.insert(module).second) return nullptr;
  if (auto it = module->functions.find(name); it != module->functions.end()) return it->second.get();
  for (vModule* imported : module->imports)
    if (FunctionRec* f = FindFunctionIn(ModuleOf(imported), name, seen)) return f;
  return nullptr;
}

// Uses the class the caller asked on, not the one that declares the member: a fault on
// "Array.Find" leaves a look-up of Find through Container untouched.
std::string MemberKey(vClass* cls, const char* name) { return std::string(cls->name) + "." + name; }

// Walks from the class towards its root, so an override hides the base's record of the same name.
vMethod* FindMethodIn(vClass* cls, std::string_view name) {
  for (vClass* c = cls; c; c = c->base) {
    auto& methods = ClassOf(c)->methods;
    if (auto it = methods.find(name); it != methods.end()) return &it->second->rec;
  }
  return nullptr;
}

vProperty* FindPropertyIn(vClass* cls, std::string_view name) {
  for (vClass* c = cls; c; c = c->base) {
    auto& properties = ClassOf(c)->properties;
    if (auto it = properties.find(name); it != properties.end()) return &it->second->rec;
  }
  return nullptr;
}

#ifndef VARDO_ABI_CORE_ONLY
// The slot number comes from Module's record, but the call goes through the instance's own table,
// so an override in the instance's class would run. The result is ignored.
void CallOnLoad(vModule* module) {
  vMethod* onLoad = FindMethodIn(Rt().moduleClass, "OnLoad");
  if (onLoad && onLoad->vid >= 0)
    reinterpret_cast<int32_t (*)(vModule*)>(module->_vTbl[onLoad->vid])(module);
}

// Loadable modules live beside the runtime library as lib<name>.so.
std::string LibraryPath(std::string_view name) {
  Dl_info info{};
  std::string dir = ".";
  // Asks the loader which file holds vModule_Load. If that is /opt/app/libx.so, the module "Dovra"
  // is looked for as /opt/app/libDovra.so; without a directory in the answer, the current one is
  // used.
  if (dladdr(reinterpret_cast<void*>(&vModule_Load), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    auto slash = self.rfind('/');
    if (slash != std::string::npos) dir = self.substr(0, slash);
  }
  return dir + "/lib" + std::string(name) + ".so";
}

#endif

vModule* LoadLibraryModule(vModule* fromModule, std::string_view name) {
  Runtime& rt = Rt();
  // A second load of the same name returns the same module and runs neither the entry point nor
  // OnLoad again.
  if (auto it = rt.libraryModules.find(name); it != rt.libraryModules.end()) return it->second;
#ifdef VARDO_ABI_CORE_ONLY
  (void)fromModule;
  return nullptr;  // the core-only runtime hosts no library modules
#else
  std::string path = LibraryPath(name);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntryName));
  if (!entry) {
    dlclose(handle);
    return nullptr;
  }
  // The new module belongs to the same application as the module that asked for it.
  vInstance* application = Data<vModuleData>(fromModule, rt.moduleClass)->application;
  vModule* module = CreateModule(name, application);
  // Done before the entry point runs, so the module can already find the runtime's classes by name
  // from inside it.
  ImportModule(module, rt.runtimeModule->instance);
  if (!entry(module)) return nullptr;  // the half-made module stays owned by the runtime
  // Recorded only after the entry point succeeded, so a refused module is not handed out by a
  // later load, and before OnLoad, so a nested load of the same name finds it.
  rt.libraryModules.emplace(std::string(name), module);
  CallOnLoad(module);
  return module;  // modules are never unloaded, so the handle stays open
#endif
}

}  // namespace

vModule* CreateModule(std::string_view name, vInstance* application) {
  // NewModuleInstance needs rt.moduleClass, which this call sets up.
  EnsureRuntimeModule();
  Runtime& rt = Rt();
  auto impl = std::make_unique<ModuleImpl>();
  impl->name = std::string(name);
  ModuleImpl* raw = impl.get();
  rt.modules.push_back(std::move(impl));
  return NewModuleInstance(raw, rt.moduleClass, application);
}

// A null module, an import of itself and a repeated import are ignored, so calling this again
// after each load is harmless.
void ImportModule(vModule* into, vModule* imported) {
  ModuleImpl* impl = ModuleOf(into);
  if (!impl || !imported || into == imported) return;
  if (std::find(impl->imports.begin(), impl->imports.end(), imported) == impl->imports.end())
    impl->imports.push_back(imported);
}

vClass* RegisterClass(vModule* module_, std::string_view name, vClass* base, int32_t structSize,
                      int32_t typeSize, Constructor constructor, Destructor destructor) {
  // The runtime module registers its own classes before its instance exists.
  Runtime& rt = Rt();
  ModuleImpl* module = module_ ? ModuleOf(module_) : rt.runtimeModule;
  auto cls = std::make_unique<ClassImpl>();
  cls->name = std::string(name);
  cls->constructor = constructor;
  cls->destructor = destructor;
  // The table is copied at this moment. A slot added to the base later does not reach this class,
  // so a base needs all its virtual methods before anything derives from it.
  if (ClassImpl* b = ClassOf(base)) cls->vTbl = b->vTbl;
  vClass& r = cls->rec;
  r.name = cls->name.c_str();
  // Data is laid out root first: a class begins where its base ends, and a root class begins after
  // the instance header. Array has a base with no data, so it starts at the same offset as
  // Container.
  r.offset = base ? base->offset + base->structSize : Aligned(sizeof(vInstance));
  r.structSize = Aligned(structSize);
  r.typeSize = typeSize;
  r.base = base;
  // Null while the runtime module registers its own classes; EnsureRuntimeModule fills it in
  // afterwards.
  r.module = module->instance;
  r.impl = cls.get();
  r.vTblSize = static_cast<int32_t>(cls->vTbl.size());
  r._vTbl = cls->vTbl.data();
  vClass* out = &cls->rec;
  // Taken before the move below empties cls. The object itself stays at the same address, so this
  // pointer and out remain valid.
  module->classByName[cls->name] = cls.get();
  module->classes.push_back(std::move(cls));
  return out;
}

vMethod* RegisterMethod(vClass* cls, std::string_view name, void* function) {
  ClassImpl* c = ClassOf(cls);
  auto m = std::make_unique<MethodRec>();
  m->name = std::string(name);
  // A vid of -1 marks a method without a table slot; callers use the function pointer directly.
  m->rec = {nullptr, function, -1, vMethodNormal, cls};
  m->rec.name = m->name.c_str();
  vMethod* out = &m->rec;
  // std::move is only a cast here, so m still holds the record when its name is read for the key.
  c->methods[m->name] = std::move(m);
  return out;
}

vMethod* RegisterVirtualMethod(vClass* cls, std::string_view name, void* function) {
  ClassImpl* c = ClassOf(cls);
  int32_t vid = -1;
  // Looks for the nearest base method of this name that has a slot. A normal method has vid -1, so
  // the search goes on past it.
  for (vClass* b = cls->base; b && vid < 0; b = b->base)
    if (auto it = ClassOf(b)->methods.find(name); it != ClassOf(b)->methods.end())
      vid = it->second->rec.vid;
  if (vid < 0) {
    vid = static_cast<int32_t>(c->vTbl.size());
    // A new name takes the next free index: Module has OnLoad in 0 and OnUnload in 1, so
    // Application's Main gets 2.
    c->vTbl.push_back(reinterpret_cast<vFunction>(function));
  } else {
    c->vTbl[vid] = reinterpret_cast<vFunction>(function);
  }
  // push_back may have moved the table. Instances copy this pointer when they are created, so
  // virtual methods have to be registered before the first instance of the class.
  cls->_vTbl = c->vTbl.data();
  cls->vTblSize = static_cast<int32_t>(c->vTbl.size());
  auto m = std::make_unique<MethodRec>();
  m->name = std::string(name);
  m->rec = {nullptr, function, vid, vMethodVirtual, cls};
  m->rec.name = m->name.c_str();
  vMethod* out = &m->rec;
  c->methods[m->name] = std::move(m);
  return out;
}

vProperty* RegisterProperty(vClass* cls, std::string_view name, void* set, void* get, void* isSet) {
  ClassImpl* c = ClassOf(cls);
  auto p = std::make_unique<PropertyRec>();
  p->name = std::string(name);
  p->rec = {nullptr, set, get, isSet, cls, 0};
  p->rec.name = p->name.c_str();
  vProperty* out = &p->rec;
  c->properties[p->name] = std::move(p);
  return out;
}

vProperty* RegisterConversion(vClass* cls, std::string_view typeName, void* set, void* get) {
  // Conversions share the map with ordinary properties, so vClass_FindProperty finds them by type
  // name and the conversion flag tells them apart.
  vProperty* p = RegisterProperty(cls, typeName, set, get);
  p->conversion = 1;
  return p;
}

vGlobalFunction* RegisterFunction(vModule* module, std::string_view name, void* function) {
  Runtime& rt = Rt();
  ModuleImpl* impl = module ? ModuleOf(module) : rt.runtimeModule;
  auto f = std::make_unique<FunctionRec>();
  f->name = std::string(name);
  f->rec = {nullptr, function, impl->instance};
  f->rec.name = f->name.c_str();
  vGlobalFunction* out = &f->rec;
  impl->functions[f->name] = std::move(f);
  return out;
}

}  // namespace vardo::com::abi

using namespace vardo::com::abi;

extern "C" {

vModule* __vardo_COM_Initialize(int32_t guiApp, int32_t argc, char** argv) {
  Runtime& rt = Rt();
  if (rt.Faulted(vardo_abi_faultRuntimeCreate, "")) {
    Log(vardo_abi_logInitialize, nullptr, nullptr, "", false);
    return nullptr;
  }
  EnsureRuntimeModule();
  // Built by hand rather than with CreateModule, because the instance must be of class
  // Application. It starts with no imports; the runtime's classes become visible from it once
  // vModule_Load has added the runtime module.
  auto impl = std::make_unique<ModuleImpl>();
  impl->name = "application";
  ModuleImpl* raw = impl.get();
  rt.modules.push_back(std::move(impl));
  vModule* app = NewModuleInstance(raw, rt.applicationClass, nullptr);
  // The application is its own application. This can be set only now, since the instance did not
  // exist when NewModuleInstance filled the field.
  Data<vModuleData>(app, rt.moduleClass)->application = app;
  InitApplication(app, rt.applicationClass, guiApp, argc, argv);
  vModuleData* runtimeData = Data<vModuleData>(rt.runtimeModule->instance, rt.moduleClass);
  // Only the first application is recorded here; a later one leaves the field as it is.
  if (!runtimeData->application) runtimeData->application = app;
  Log(vardo_abi_logInitialize, app, nullptr, "", true);
  return app;
}

vModule* vModule_Load(vModule* fromModule, const char* name, int32_t importAccess) {
  (void)importAccess;  // every import is public here
  Runtime& rt = Rt();
  vModule* loaded = nullptr;
  if (fromModule && name && !rt.Faulted(vardo_abi_faultModuleLoad, name)) {
    EnsureRuntimeModule();
    // The runtime's own name is answered directly and does not go through the library search.
    if (rt.runtimeModule->name == name)
      loaded = rt.runtimeModule->instance;
    else
      loaded = LoadLibraryModule(fromModule, name);
    if (loaded) ImportModule(fromModule, loaded);
  }
  // Refused calls are logged too, including those with a null module or name or with a fault set.
  Log(vardo_abi_logLoad, fromModule, nullptr, name, loaded != nullptr);
  return loaded;
}

vClass* vSystem_FindClass(vModule* module, const char* name) {
  Runtime& rt = Rt();
  vClass* found = nullptr;
  if (module && name && !rt.Faulted(vardo_abi_faultClass, name)) {
    std::set<ModuleImpl*> seen;
    if (ClassImpl* c = FindClassIn(ModuleOf(module), name, seen)) found = &c->rec;
  }
  Log(vardo_abi_logFindClass, module, nullptr, name, found != nullptr);
  return found;
}

vMethod* vClass_FindMethod(vClass* cls, const char* name, vModule* module) {
  Runtime& rt = Rt();
  vMethod* found = nullptr;
  if (cls && name && !rt.Faulted(vardo_abi_faultMember, MemberKey(cls, name)))
    found = FindMethodIn(cls, name);
  Log(vardo_abi_logFindMethod, module, cls, name, found != nullptr);
  return found;
}

vProperty* vClass_FindProperty(vClass* cls, const char* name, vModule* module) {
  Runtime& rt = Rt();
  vProperty* found = nullptr;
  if (cls && name && !rt.Faulted(vardo_abi_faultMember, MemberKey(cls, name))) {
    found = FindPropertyIn(cls, name);
    // Unlike the member fault, which hides the property, this one lets it be found but without a
    // setter.
    if (found && rt.Faulted(vardo_abi_faultNullSetter, MemberKey(cls, name))) {
      // A record of its own, so the registered one keeps its setter.
      PropertyRec* p = static_cast<PropertyRec*>(nullptr);
      // FindPropertyIn returns only the inner record, so the walk is repeated to reach the
      // PropertyRec around it. It finds the same entry, since the first search already succeeded.
      for (vClass* c = cls; c && !p; c = c->base) {
        auto& properties = ClassOf(c)->properties;
        if (auto it = properties.find(name); it != properties.end()) p = it->second.get();
      }
      p->withoutSetter = p->rec;
      p->withoutSetter.Set = nullptr;
      found = &p->withoutSetter;
    }
  }
  Log(vardo_abi_logFindProperty, module, cls, name, found != nullptr);
  return found;
}

vGlobalFunction* vSystem_FindFunction(vModule* module, const char* name) {
  Runtime& rt = Rt();
  vGlobalFunction* found = nullptr;
  if (module && name && !rt.Faulted(vardo_abi_faultFunction, name)) {
    std::set<ModuleImpl*> seen;
    if (FunctionRec* f = FindFunctionIn(ModuleOf(module), name, seen)) found = &f->rec;
  }
  Log(vardo_abi_logFindFunction, module, nullptr, name, found != nullptr);
  return found;
}

vInstance* vInstance_New(vClass* cls) {
  if (!cls) return nullptr;
  // The offset already covers the header and the data of all bases, so adding the class's own size
  // gives the whole instance.
  size_t size = static_cast<size_t>(cls->offset) + static_cast<size_t>(cls->structSize);
  // calloc makes all data start at zero; classes such as Array and IdList rely on this instead of
  // a constructor.
  auto* instance = static_cast<vInstance*>(std::calloc(1, size));
  if (!instance) return nullptr;
  instance->_vTbl = cls->_vTbl;
  instance->_class = cls;
  instance->_refCount = 1;
  std::vector<ClassImpl*> chain;
  // The chain is collected from the class up to its root and then run backwards, so a constructor
  // finds its bases' data already set up.
  for (vClass* c = cls; c; c = c->base) chain.push_back(ClassOf(c));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->constructor) (*it)->constructor(instance);
  return instance;
}

void vInstance_IncRef(vInstance* instance) {
  if (instance) ++instance->_refCount;
}

// The last release runs the destructors from the class up to its root, the reverse of
// vInstance_New, so a destructor can still use its bases' data. The memory is freed once, after
// all of them.
void vInstance_DecRef(vInstance* instance) {
  if (!instance || --instance->_refCount > 0) return;
  for (vClass* c = instance->_class; c; c = c->base)
    if (ClassImpl* impl = ClassOf(c); impl->destructor) impl->destructor(instance);
  std::free(instance);
}

const char* vModule_GetName(vModule* module) {
  ModuleImpl* impl = ModuleOf(module);
  return impl ? impl->name.c_str() : nullptr;
}

// Faults add up, also several names for one kind, until vardo_abi_ClearFaults drops them all.
void vardo_abi_SetFault(vardo_abi_Fault fault, const char* name) {
  Rt().faults[fault].insert(name ? name : "");
}

void vardo_abi_ClearFaults(void) { Rt().faults.clear(); }

void vardo_abi_LogEnable(int32_t on) {
  Runtime& rt = Rt();
  // Switching the log on or off empties it, so entries must be read before logging is turned off.
  // Pointers from vardo_abi_LogGet end here too.
  rt.log.clear();
  rt.logging = on != 0;
}

size_t vardo_abi_LogCount(void) { return Rt().log.size(); }

const vardo_abi_LogEntry* vardo_abi_LogGet(size_t index) {
  Runtime& rt = Rt();
  return index < rt.log.size() ? &rt.log[index].view : nullptr;
}

}  // extern "C"
