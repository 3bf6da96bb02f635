#pragma once
// A name and a text: the element of the environment-variable lists of compiler
// configurations and workspaces.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vardo::com {
struct ClassInfo;
struct EnumInfo;
}  // namespace vardo::com

namespace vide {

struct NamedString {
  std::optional<std::string> name;
  std::optional<std::string> string;

  static const vardo::com::ClassInfo& Class();

  NamedString() = default;
  NamedString(std::string_view n, std::string_view s) : name(std::string(n)), string(std::string(s)) {}

  void setName(std::optional<std::string_view> v) { name = v ? std::optional<std::string>(std::string(*v)) : std::nullopt; }
  void setString(std::optional<std::string_view> v) { string = v ? std::optional<std::string>(std::string(*v)) : std::nullopt; }

  auto operator<=>(const NamedString&) const = default;
  bool operator==(const NamedString&) const = default;
};

}  // namespace vide
