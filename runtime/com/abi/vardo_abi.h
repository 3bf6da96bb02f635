/* C ABI of the vardo runtime stand-in: the records the binding initializers read and the
 * by-name look-ups they call. Shared by libvardo.so and its core-only variant libvardoCOM.so. */
#ifndef VARDO_RUNTIME_COM_ABI_VARDO_ABI_H
#define VARDO_RUNTIME_COM_ABI_VARDO_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a virtual table holds: cast an entry to the method's own type before calling it. */
typedef void (*vFunction)(void);

typedef struct vClass vClass;
typedef struct vMethod vMethod;
typedef struct vProperty vProperty;
typedef struct vGlobalFunction vGlobalFunction;
typedef struct vInstance vInstance;
/* A module is an instance of the class Module (or of a class derived from it). */
typedef struct vInstance vModule;

/* Header of every reference-counted instance; the class's own data begins at its offset. */
struct vInstance {
  vFunction* _vTbl;
  vClass* _class;
  int32_t _refCount;
};

enum { vMethodNormal = 0, vMethodVirtual = 1 };

struct vMethod {
  const char* name;
  void* function; /* non-virtual: the function; virtual: the class's own slot entry */
  int32_t vid;    /* index into the virtual table; -1 for a non-virtual method */
  int32_t type;   /* vMethodNormal or vMethodVirtual */
  vClass* _class;
};

struct vProperty {
  const char* name;
  void* Set;   /* each accessor is null when the property has none */
  void* Get;
  void* IsSet;
  vClass* _class;
  int32_t conversion; /* nonzero: named after the type it converts to and from */
};

struct vGlobalFunction {
  const char* name;
  void* function;
  vModule* module;
};

struct vClass {
  const char* name;
  int32_t offset;     /* where this class's own data begins inside an instance */
  int32_t structSize; /* size of this class's own data */
  int32_t typeSize;   /* size of a value of a data type (base types, structs, enums) */
  int32_t vTblSize;
  vFunction* _vTbl;
  vClass* base;
  vModule* module;
  void* impl;
};

/* Data types the full runtime passes by value. A box's corners are inclusive. */
typedef struct vSize { int32_t w, h; } vSize;
typedef struct vPoint { int32_t x, y; } vPoint;
typedef struct vBox { int32_t left, top, right, bottom; } vBox;

/* What a Module instance holds at the offset of the class Module. */
typedef struct vModuleData {
  vInstance* application;
  const char* name;
  void* impl;
} vModuleData;

/* The look-ups the binding initializers make. */
vModule* __vardo_COM_Initialize(int32_t guiApp, int32_t argc, char** argv);
vModule* vModule_Load(vModule* fromModule, const char* name, int32_t importAccess);
vClass* vSystem_FindClass(vModule* module, const char* name);
vMethod* vClass_FindMethod(vClass* _class, const char* name, vModule* module);
vProperty* vClass_FindProperty(vClass* _class, const char* name, vModule* module);
vGlobalFunction* vSystem_FindFunction(vModule* module, const char* name);

/* Instances. A new instance starts with one reference; the last release destroys it. */
vInstance* vInstance_New(vClass* _class);
void vInstance_IncRef(vInstance* instance);
void vInstance_DecRef(vInstance* instance);
const char* vModule_GetName(vModule* module);

/* ---- Test hooks: fault switches and the look-up log. ---- */
typedef enum vardo_abi_Fault {
  vardo_abi_faultRuntimeCreate, /* __vardo_COM_Initialize returns null (name ignored) */
  vardo_abi_faultModuleLoad,    /* vModule_Load of the named module returns null */
  vardo_abi_faultClass,         /* vSystem_FindClass of the named class returns null */
  vardo_abi_faultMember,        /* "Class.member": the method or property is not found */
  vardo_abi_faultFunction,      /* vSystem_FindFunction of the named function returns null */
  vardo_abi_faultNullSetter     /* "Class.property": the property record handed out has no setter */
} vardo_abi_Fault;

void vardo_abi_SetFault(vardo_abi_Fault fault, const char* name);
void vardo_abi_ClearFaults(void);

typedef enum vardo_abi_LogOp {
  vardo_abi_logInitialize,
  vardo_abi_logLoad,
  vardo_abi_logFindClass,
  vardo_abi_logFindMethod,
  vardo_abi_logFindProperty,
  vardo_abi_logFindFunction
} vardo_abi_LogOp;

typedef struct vardo_abi_LogEntry {
  vardo_abi_LogOp op;
  const char* module;    /* name of the module the look-up was made in ("" for none) */
  const char* className; /* class record passed to a member look-up ("" for none) */
  const char* name;      /* name looked up */
  int32_t found;
} vardo_abi_LogEntry;

/* Starts (nonzero) or stops the log; starting clears it. */
void vardo_abi_LogEnable(int32_t on);
size_t vardo_abi_LogCount(void);
const vardo_abi_LogEntry* vardo_abi_LogGet(size_t index);

#ifdef __cplusplus
}
#endif

#endif
