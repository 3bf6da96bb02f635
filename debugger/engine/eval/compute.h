// The debugger's computation of a typed Vx expression from the stopped
// program: identifiers, members, indexing and dereferences are located
// through GDB and read from the target's memory; arithmetic goes to the
// compiler library's CallOperator; math functions run here. The expression
// is rewritten in place: a constant holding the value (often with the
// address it came from), or one of the library's error kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "debugger/engine/eval/evaltarget.h"
#include "vx/core/ast.h"

namespace vide::eval {

// The most bytes of one class value the evaluator reads or builds: a
// structure past it is left to GDB.
inline constexpr int kMaxClassData = 64 * 1024;

// Computes `exp` in place. `target` and `services` may be null: then every
// GDB query gives the no-debugger error and only constants compute.
void DebugComputeExpression(vx::Expression* exp, DebugTarget* target, ClassServices* services = nullptr);

// `exp` takes over the whole of `error` (which may lie inside `exp`).
void MoveErrorIntoExpression(vx::Expression* exp, vx::Expression* error);

// GDB's memory-read format for a value of `type`: 'x', 'f', 'd', 'u', or 0
// for types that are not read as one value (struct, union, function, array).
char GdbFormatLetterForType(const vx::Type* type);

// The address in a GDB value text: "0x4010", "(int *) 0x4010 <x>",
// "0x4010 \"text\"". nullopt when the text does not hold one.
std::optional<std::uint64_t> ParseGdbAddress(std::string_view reply);

}  // namespace vide::eval
