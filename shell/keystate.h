// The state of the Caps Lock and Num Lock keys, where the windowing system
// lets us read it (X11); nullopt elsewhere (offscreen, Wayland).
#pragma once

#include <optional>

namespace vide {

enum class LockKey { caps, num };

std::optional<bool> ReadLockKeyState(LockKey key);

}  // namespace vide
