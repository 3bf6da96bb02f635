/* One look-up of a binding initializer, as the generated descriptor tables give it. */
#ifndef VARDO_BINDINGS_BIND_STEP_H
#define VARDO_BINDINGS_BIND_STEP_H

#include "runtime/com/abi/vardo_abi.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vardo_bind_op {
  vardo_bind_class,
  vardo_bind_method,   /* non-virtual: target is the function-pointer global */
  vardo_bind_virtual,  /* target is the 32-bit virtual-table index global */
  vardo_bind_property, /* set/get/isSet: the accessor globals bound, null when not bound */
  vardo_bind_function  /* target is the function-pointer global */
} vardo_bind_op;

typedef struct vardo_bind_step {
  uint8_t op;
  uint8_t hasMembers; /* a class whose member steps follow and are skipped when it is missing */
  const char* name;   /* the runtime name looked up */
  void* record;       /* the record global */
  void* target;
  void* set;
  void* get;
  void* isSet;
} vardo_bind_step;

#ifdef __cplusplus
}
#endif

#endif
