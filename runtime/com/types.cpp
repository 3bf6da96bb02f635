/*
 * Registers two small enums with the object model on first use and converts platforms to and from
 * their registered text.
 */
#include "runtime/com/types.h"

#include "runtime/com/objectmodel.h"

#include <strings.h>

namespace vardo::com {

const EnumInfo& EnumInfoOf(SetBool) {
  static const EnumInfo& info = RegisterEnum<SetBool>(
      "SetBool", {{"unset", SetBool::unset}, {"false", SetBool::false_}, {"true", SetBool::true_}});
  return info;
}

const EnumInfo& EnumInfoOf(Platform) {
  static const EnumInfo& info = RegisterEnum<Platform>(
      "Platform", {{"unknown", Platform::unknown},
                   {"win32", Platform::win32},
                   {"linux", Platform::linux_},
                   {"apple", Platform::macos}});
  return info;
}

const char* PlatformName(Platform p) {
  const char* n = EnumInfoOf(p).NameOf(static_cast<int>(p));
  // A value cast from outside the registered range gets no name, so the result is still a usable
  // string.
  return n ? n : "unknown";
}

Platform PlatformFromName(std::string_view name) {
  std::optional<int> v = EnumInfoOf(Platform::unknown).ValueOf(name);
  // "apple" is settled here. "MacOS" falls through to the comparison below, whose size check keeps
  // it from reading past a shorter view.
  if (v) return static_cast<Platform>(*v);
  // The macOS target's other common spelling, as a user may type it in a project file.
  if (name.size() == 5 && strncasecmp(name.data(), "macos", 5) == 0) return Platform::macos;
  return Platform::unknown;
}

}  // namespace vardo::com
