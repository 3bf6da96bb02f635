#include "runtime/com/types.h"

#include "runtime/com/objectmodel.h"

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
                   {"macos", Platform::macos}});
  return info;
}

const char* PlatformName(Platform p) {
  const char* n = EnumInfoOf(p).NameOf(static_cast<int>(p));
  return n ? n : "unknown";
}

Platform PlatformFromName(std::string_view name) {
  std::optional<int> v = EnumInfoOf(Platform::unknown).ValueOf(name);
  return v ? static_cast<Platform>(*v) : Platform::unknown;
}

}  // namespace vardo::com
