// Resolving a watch: its text parsed with the compiler library, typed in
// the scope of the stopped frame, computed from the program's memory (GDB
// finishing what the library cannot) and rendered as a type text and a
// value text or message.
#pragma once

#include <optional>
#include <string>

#include "debugger/engine/eval/evaltarget.h"
#include "vx/core/library.h"

namespace vide {
struct Watch;
}

namespace vide::eval {

// The last parse of the code editor that shows the active frame's file.
struct EditorParse {
  vx::AST* ast = nullptr;
  vx::Module* privateModule = nullptr;
  vx::Context* globalContext = nullptr;
  vx::GlobalData* globalData = nullptr;
};

// Whether the program is stopped is the target's to say (DebugTarget::IsStopped).
struct WatchEnvironment {
  const EditorParse* editor = nullptr;   // null: no code editor for the active frame
  int frameLine = 0;                     // the active frame's line; 0 without a frame
};

struct WatchResolution {
  std::string type;   // the Type column ("" without a type)
  std::string value;  // the value text or the message
  // A plain value (number, character, enumeration value, address): a
  // breakpoint condition holding it counts as met.
  bool plain = false;
};

// Resolves one watch text (nullopt: a watch without text). The library's
// private module, contexts and this-class are restored before returning.
WatchResolution ResolveWatchText(const std::optional<std::string>& expression, DebugTarget* target,
                                 const WatchEnvironment& environment, ClassServices* services = nullptr);

// Resolves `watch` now: its value becomes the value text or the message
// (empty for a watch without text); `type` (when given) the Type column.
// True for a plain value: a breakpoint condition holding it is met.
bool ResolveWatch(Watch& watch, DebugTarget* target, const WatchEnvironment& environment,
                  ClassServices* services = nullptr, std::string* type = nullptr);

// GDB's value of `text` replaces `exp` (a constant, not marked) while the
// program is stopped; otherwise `exp` stays as it is.
void GDBFallBack(vx::Expression* exp, const std::string& text, DebugTarget* target);

// The string shown for a char pointer or array at `address`: the address,
// then the text read there (at most 4096 bytes) or why there is none.
std::string RenderStringAt(std::uint64_t address, DebugTarget* target);

// The character display of a code point: "'a' (97)", "'\n' (10)", "'é' (U+00E9)".
std::string RenderCharacter(std::int64_t code, bool charType, bool isSigned);

}  // namespace vide::eval
