// Small value types of the runtime that the object model registers itself.
#pragma once

#include <optional>
#include <string_view>

namespace vardo::com {

struct EnumInfo;

// Three-valued flag: `unset` inherits from the next level; only `true_`
// counts as true. Registered as "SetBool" with the names unset/false/true.
enum class SetBool : int { unset = 0, false_ = 1, true_ = 2 };

inline constexpr bool IsTrue(SetBool b) { return b == SetBool::true_; }
inline constexpr SetBool ToSetBool(bool b) { return b ? SetBool::true_ : SetBool::false_; }

// Target platforms. Registered as "Platform": unknown, win32, linux, apple (macOS).
// (The enumerator for Linux carries an underscore because some compilers
// predefine `linux` as a macro in GNU modes.)
enum class Platform : int { unknown = 0, win32 = 1, linux_ = 2, macos = 3 };

// The platform this program runs on.
inline constexpr Platform HostPlatform() { return Platform::linux_; }

// Registered text names: "unknown", "win32", "linux", "apple" — the names crossplatform.mk
// and the .cf file names use; "macos" is read as apple too.
const char* PlatformName(Platform p);
// Case-insensitive; an unknown or empty name gives Platform::unknown.
Platform PlatformFromName(std::string_view name);

const EnumInfo& EnumInfoOf(SetBool);
const EnumInfo& EnumInfoOf(Platform);

}  // namespace vardo::com
