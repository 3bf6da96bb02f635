/* Entry points of the Vx compiler library, looked up by name at start-up.
 * The library's own objects (modules, contexts, lists, designers) are opaque
 * to the IDE: it only hands back what the library gave it. */
#ifndef VARDO_VX_VXAPI_H
#define VARDO_VX_VXAPI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_API __attribute__((visibility("default")))

typedef struct VxModule VxModule;
typedef struct VxContext VxContext;
typedef struct VxList VxList;
typedef struct VxDesigner VxDesigner;

/* Tells the library that it runs inside the IDE (inIDE is 0 or 1). */
typedef void (*VxSetInIDEFn)(int inIDE);
/* Folders in which the library finds source files; dirs null: no list. The
 * library copies what it keeps. */
typedef void (*VxSetSourceDirsFn)(const char* const* dirs, size_t count);
/* Writes `argument` as one POSIX shell word into `output` (at most size - 1
 * bytes and a terminating NUL when size > 0) and returns the length of the
 * whole word, so that a caller can size the buffer first. */
typedef size_t (*VxPassArgFn)(char* output, size_t size, const char* argument);
typedef void (*VxSetPrivateModuleFn)(VxModule* module);
typedef void (*VxSetContextFn)(VxContext* context);
typedef void (*VxSetListFn)(VxList* list);
typedef void (*VxSetActiveDesignerFn)(VxDesigner* designer);

#ifdef __cplusplus
}
#endif

#endif
