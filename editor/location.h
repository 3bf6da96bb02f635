// Positions in a source text are the compiler library's own record: the
// editor, the finders and the debugger hand the same values around.
#pragma once

#include "vx/core/location.h"

namespace vide {

using vx::CodePosition;
using vx::Location;

}  // namespace vide
