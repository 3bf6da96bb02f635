/*
 * Cleans, escapes and compares path text without touching the file system. BasicValidatePathText
 * chains ValidPathBufCopy and RemoveTrailingPathSeparator, in that order. ReplaceSpaces and
 * CopyValidateMakefilePath both give "$(...)" special treatment: the first leaves its parentheses
 * unescaped, the second rewrites known names to one spelling. vString_PathRelated walks two paths
 * in step through SplitDirectory and classifies them by where they part.
 */
#include "runtime/sys/pathtext.h"

#include <array>
#include <cctype>

#include "runtime/sys/path.h"
#include "runtime/sys/text.h"

namespace vardo::sys {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// `name` is matched ignoring case and `replacement` is written in its place, so an entry with two
// equal texts only corrects the case. The names include the closing ')', which keeps "$(CONFIG)"
// from matching the start of "$(CONFIGURATION)".
struct MakeVariable {
  std::string_view name;
  std::string_view replacement;
};
// Tried in this order; the last three are the older names of the first three.
constexpr std::array<MakeVariable, 10> kMakeVariables{{
    {"$(MODULE)", "$(MODULE)"},
    {"$(CONFIG)", "$(CONFIG)"},
    {"$(PLATFORM)", "$(PLATFORM)"},
    {"$(COMPILER)", "$(COMPILER)"},
    {"$(TARGET)", "$(TARGET)"},
    {"$(COMPILER_SUFFIX)", "$(COMPILER_SUFFIX)"},
    {"$(DEBUG_SUFFIX)", "$(DEBUG_SUFFIX)"},
    {"$(PROJECT)", "$(MODULE)"},
    {"$(CONFIGURATION)", "$(CONFIG)"},
    {"$(TARGET_PLATFORM)", "$(PLATFORM)"},
}};

}  // namespace

const char* PathRelationshipName(PathRelationship r) {
  switch (r) {
    case PathRelationship::unrelated: return "unrelated";
    case PathRelationship::identical: return "identical";
    case PathRelationship::siblings: return "siblings";
    case PathRelationship::subPath: return "subPath";
    case PathRelationship::parentPath: return "parentPath";
    case PathRelationship::insuficientInput: return "insuficientInput";
    case PathRelationship::pathEmpty: return "pathEmpty";
    case PathRelationship::toEmpty: return "toEmpty";
    case PathRelationship::pathNull: return "pathNull";
    case PathRelationship::toNull: return "toNull";
    case PathRelationship::bothEmpty: return "bothEmpty";
    case PathRelationship::bothNull: return "bothNull";
  }
  // Reached only by a value that is none of the cases above.
  return "";
}

std::string ReplaceSpaces(std::string_view source) {
  std::string out;
  out.reserve(source.size() * 2);
  char state = 0;
  for (char c : source) {
    bool always = c == ' ' || c == '"' || c == '&';
    if (state != '$') {
      if (always || c == '(' || c == ')') out += '\\';
      out += c;
      state = c;
    } else {
      if (always) out += '\\';
      out += c;
      if (c == ')') state = 0;
    }
  }
  return out;
}

std::string ValidPathBufCopy(std::string_view input) {
  while (!input.empty() && IsBlank(input.front())) input.remove_prefix(1);
  while (!input.empty() && IsBlank(input.back())) input.remove_suffix(1);
  std::string path = MakeSystemPath(input);
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    switch (c) {
      case '*': case '|': case '"': case ',': case '<': case '>': case '?':
        continue;
      default:
        // A control character (a pasted line break) never belongs in a path.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
        // Bytes from 0x80 up, as in UTF-8 names, get here because the test above casts to unsigned
        // char; as negative chars they would count as control characters and be dropped.
        out += c;
    }
  }
  return out;
}

void RemoveTrailingPathSeparator(std::string& path) {
  // Takes off one separator at most, and the size test keeps "/" from becoming empty: "a/" gives
  // "a", "a//" gives "a/".
  if (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
}

std::string BasicValidatePathText(std::string_view path) {
  std::string result = ValidPathBufCopy(path);
  RemoveTrailingPathSeparator(result);
  return result;
}

// Copies the text and replaces known variables on the way: "$(configuration)/x" becomes
// "$(CONFIG)/x". An unknown one such as "$(FOO)" is copied as it stands. Replacements go straight
// to `out` and are not scanned again.
std::string CopyValidateMakefilePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '$') {
      bool matched = false;
      for (const auto& v : kMakeVariables) {
        if (path.size() - i >= v.name.size() && vardo::sys::EqualsNoCase(path.substr(i, v.name.size()), v.name)) {
          out += v.replacement;
          i += v.name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += path[i++];
  }
  return out;
}

std::optional<std::string> CopyValidateMakefilePath(std::optional<std::string_view> path) {
  if (!path) return std::nullopt;
  // The dereferenced value is a string_view, which selects the overload above rather than this
  // one.
  return CopyValidateMakefilePath(*path);
}

PathRelationship vString_PathRelated(std::optional<std::string_view> path, std::optional<std::string_view> to,
                                     std::string* pathDiff, bool ignoreCase) {
  if (pathDiff) pathDiff->clear();
  // Null is sorted out before empty, since the later tests dereference both arguments.
  if (!path) return to ? PathRelationship::pathNull : PathRelationship::bothNull;
  if (!to) return PathRelationship::toNull;
  if (path->empty()) return to->empty() ? PathRelationship::bothEmpty : PathRelationship::pathEmpty;
  if (to->empty()) return PathRelationship::toEmpty;

  // Owned copies, because the loop replaces them with what is left after each component.
  std::string pathRest(*path), toRest(*to), pathPart, toPart, next;
  while (true) {
    std::string pathNext, toNext;
    bool havePath = SplitDirectory(pathRest, pathPart, pathNext);
    bool haveTo = SplitDirectory(toRest, toPart, toNext);
    if (!havePath && !haveTo) return PathRelationship::identical;
    // `path` ended first, so `to` lies below it: "/a" against "/a/b" gives parentPath with "b" as
    // the difference. The mirrored case below gives subPath.
    if (!havePath) {
      if (pathDiff) *pathDiff = toRest;
      return PathRelationship::parentPath;
    }
    if (!haveTo) {
      if (pathDiff) *pathDiff = pathRest;
      return PathRelationship::subPath;
    }
    bool same = ignoreCase ? vardo::sys::EqualsNoCase(pathPart, toPart) : pathPart == toPart;
    if (!same) {
      // Two entries of the same folder are siblings; anything else is unrelated.
      bool lastOfBoth = pathNext.empty() && toNext.empty();
      // "/a/x" and "/a/y" part at their last component and are siblings; "/a/x" and "/a/y/z" are
      // unrelated, since "z" is still left.
      return lastOfBoth ? PathRelationship::siblings : PathRelationship::unrelated;
    }
    pathRest = std::move(pathNext);
    toRest = std::move(toNext);
  }
}

// Lowers the leading run of ASCII capitals and stops at the first other character: "FileName"
// gives "fileName", but "HTMLParser" gives "htmlparser" because the 'P' belongs to the run.
std::string CamelCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c < 'A' || c > 'Z') break;
    c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace vardo::sys
