// The one bind loop every initializer runs over its descriptor table.
#pragma once

#include "bindings/bind_step.h"

#include <cstddef>

#define VARDO_BIND_EXPORT __attribute__((visibility("default")))
#define VARDO_BIND_INTERNAL __attribute__((visibility("hidden")))

extern "C" {
extern const vardo_bind_step vardo_bind_steps_Vx[];
extern const size_t vardo_bind_count_Vx;
extern const vardo_bind_step vardo_bind_steps_vardo[];
extern const size_t vardo_bind_count_vardo;
extern const vardo_bind_step vardo_bind_steps_Dovra[];
extern const size_t vardo_bind_count_Dovra;
}

namespace vardo::bind {

// Performs the steps in order, every look-up in `module`. A class step writes its global; a
// member step passes the class global's current value and is skipped when a class with members
// was not found; a record that is not found writes only the record global.
VARDO_BIND_INTERNAL void Run(const vardo_bind_step* steps, std::size_t count, vModule* module);

// The message every initializer prints when it cannot go on.
VARDO_BIND_INTERNAL void ReportUnloadable(const char* moduleName);

}  // namespace vardo::bind
