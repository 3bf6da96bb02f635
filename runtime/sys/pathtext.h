// Turning user-typed paths into stored paths and stored paths into make text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vardo::sys {

// How one path relates to another. Value 5 keeps its registered spelling.
enum class PathRelationship : int {
  unrelated = 0,
  identical = 1,
  siblings = 2,
  subPath = 3,
  parentPath = 4,
  insuficientInput = 5,
  pathEmpty = 6,
  toEmpty = 7,
  pathNull = 8,
  toNull = 9,
  bothEmpty = 10,
  bothNull = 11,
};
const char* PathRelationshipName(PathRelationship r);

// Escapes a path for MAKE text: a backslash before ' ', '"', '&' always,
// and before '(' / ')' outside a "$(...)" reference. This is a make-text
// escaper only; it does NOT make text safe for a shell, and nothing may use
// it to build a command line (children get argument vectors, see dualpipe.h).
std::string ReplaceSpaces(std::string_view source);

// Cleans a path typed into a path box: trims blanks, turns '\' into '/', and
// removes '*', '|', '"', ',', '<', '>', '?'. ':' is a legal file-name
// character on Linux and is kept.
std::string ValidPathBufCopy(std::string_view input);

// Drops one trailing '/' or '\' from a path longer than one character.
void RemoveTrailingPathSeparator(std::string& path);

// What a path box does to its text: ValidPathBufCopy, then
// RemoveTrailingPathSeparator. The GUI's BasicValidatePathBoxPath calls this.
std::string BasicValidatePathText(std::string_view path);

// Renames the older make variable names of a directory expression
// ($(PROJECT) -> $(MODULE), $(CONFIGURATION) -> $(CONFIG),
// $(TARGET_PLATFORM) -> $(PLATFORM)) and upper-cases the known ones.
// nullopt for a null (absent) path.
std::optional<std::string> CopyValidateMakefilePath(std::optional<std::string_view> path);
std::string CopyValidateMakefilePath(std::string_view path);

// Classifies `path` against `to`. nullopt stands for a null text.
// `pathDiff`, when given, receives the rest below the shorter path for
// subPath / parentPath and is emptied otherwise. Components are compared
// exactly (Linux file identity) unless `ignoreCase`.
PathRelationship vString_PathRelated(std::optional<std::string_view> path,
                                     std::optional<std::string_view> to,
                                     std::string* pathDiff = nullptr, bool ignoreCase = false);

// Lowers the leading run of capitals A-Z: "Debug" -> "debug", "MyRelease" ->
// "myRelease", "RELEASE" -> "release". How configuration, platform and
// compiler names appear in folder names and make variables.
std::string CamelCase(std::string_view text);

}  // namespace vardo::sys
