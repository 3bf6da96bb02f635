/*
 * Joins, splits and compares paths as text, without looking at what they name. SplitDirectory
 * peels components off the front and drives IsPathInsideOf; PathCat climbs from the back with
 * GetLastDirectory and StripLastDirectory. The extension functions share ExtensionDot, so they
 * agree on which dot counts. "." and ".." are ordinary names here, except at the start of
 * PathCat's addition.
 */
#include "runtime/sys/path.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace vardo::sys {

namespace {

// The pieces are views into `path` and live no longer than its text. "/a//b/" gives "a" and "b";
// the root leaves no trace, so a caller has to compare absoluteness itself.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j;
  }
  return parts;
}

// The size check also keeps b[i] in range below. Case is folded byte by byte, not by whole UTF-8
// characters.
bool EqualComponent(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Start of the last component's name, ignoring trailing separators.
std::string_view TrimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::size_t ExtensionDot(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder ("a.b/c": dot 1, name at 4), and one at its start
  // marks a hidden file (".profile": 0 and 0). Neither starts an extension.
  if (dot == std::string_view::npos || dot <= nameStart) return std::string_view::npos;
  return dot;
}

}  // namespace

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string PathCat(std::string_view path, std::string_view addition) {
  if (addition.empty()) return std::string(path);
  if (path.empty() || IsAbsolutePath(addition)) return std::string(addition);
  std::string result(path);
  // Leading "./" and "../" of the addition apply to `path`.
  while (!addition.empty()) {
    if (addition == "." || addition.starts_with("./")) {
      addition.remove_prefix(addition.size() > 1 ? 2 : 1);
    } else if (addition == ".." || addition.starts_with("../")) {
      // A view into `result`, so it must not be used once `result` is assigned below.
      std::string_view trimmed = TrimTrailingSlashes(result);
      std::string last = GetLastDirectory(trimmed);
      // With no named folder left, the remaining steps stay in the text: "/a" plus "../../b"
      // strips to "/" and ends as "/../b".
      if (last.empty() || last == "." || last == ".." || trimmed == "/") break;
      result = StripLastDirectory(trimmed);
      addition.remove_prefix(addition.size() > 2 ? 3 : 2);
      if (result.empty()) {
        // "a" + "../b" is "b"; nothing left to join.
        return std::string(addition);
      }
    } else {
      break;
    }
    while (!addition.empty() && addition.front() == '/') addition.remove_prefix(1);
  }
  // An addition used up by its dots adds no separator: "/a/b" plus ".." is "/a".
  if (addition.empty()) return result;
  // back() is valid: an empty `path` returned at the top, and a `result` stripped to nothing
  // returned inside the loop.
  if (result.back() != '/') result += '/';
  result += addition;
  return result;
}

std::string PathCatSlash(std::string_view path, std::string_view addition) { return PathCat(path, addition); }

std::string MakePathRelative(std::string_view path, std::string_view to) {
  auto p = Components(path);
  auto t = Components(to);
  // Without a shared starting point no relative form exists, so `path` comes back unchanged.
  if (IsAbsolutePath(path) != IsAbsolutePath(to)) return std::string(path);
  std::size_t common = 0;
  while (common < p.size() && common < t.size() && p[common] == t[common]) ++common;
  std::string result;
  auto add = [&](std::string_view piece) {
    if (!result.empty()) result += '/';
    result += piece;
  };
  // One ".." for each folder of `to` below the common part, then the rest of `path`: "/a/b/c"
  // relative to "/a/d" shares "a" and gives "../b/c".
  for (std::size_t i = common; i < t.size(); ++i) add("..");
  for (std::size_t i = common; i < p.size(); ++i) add(p[i]);
  return result;
}

bool SplitDirectory(std::string_view path, std::string& part, std::string& rest) {
  // The outputs are cleared while `path` is still to be read, so neither may be the string that
  // `path` views.
  part.clear();
  rest.clear();
  if (path.empty()) return false;
  std::size_t i = 0;
  // The root counts as a component of its own, which makes "/a" and "a" differ at the first part
  // when callers compare piece by piece.
  if (path.front() == '/') {
    part.assign(1, '/');
    while (i < path.size() && path[i] == '/') ++i;
    rest = path.substr(i);
    return true;
  }
  std::size_t j = path.find('/');
  if (j == std::string_view::npos) {
    part = path;
    return true;
  }
  part = path.substr(0, j);
  while (j < path.size() && path[j] == '/') ++j;
  rest = path.substr(j);
  return true;
}

std::string GetExtension(std::string_view path) {
  std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string StripExtension(std::string_view path) {
  std::size_t dot = ExtensionDot(path);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  std::string result = StripExtension(path);
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // Leading dots are gone by now, so "vx" and ".vx" act alike, and "." alone removes the
  // extension.
  if (!extension.empty()) {
    result += '.';
    result += extension;
  }
  return result;
}

std::string GetLastDirectory(std::string_view path) {
  path = TrimTrailingSlashes(path);
  if (path == "/") return std::string();
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StripLastDirectory(std::string_view path) {
  path = TrimTrailingSlashes(path);
  // The root is its own parent, so a loop climbing upwards must stop when the path no longer
  // changes.
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string GetLastDirectoryAndFile(std::string_view path) {
  std::string file = GetLastDirectory(path);
  // For "/c.vx" the parent is "/", whose last component is empty, so the file name is returned
  // alone.
  std::string folder = GetLastDirectory(StripLastDirectory(path));
  if (folder.empty()) return file;
  return folder + "/" + file;
}

// Compares whole components, so "/ab" is not inside "/a" although the text begins alike. For
// "/a/b/c" and "/a" the parts "/" and "a" match, then `of` runs out and `rest` becomes "b/c".
// `rest` is cleared before the inputs are copied, so it must not be the string behind either of
// them.
bool IsPathInsideOf(std::string_view path, std::string_view of, std::string* rest, bool ignoreCase) {
  if (rest) rest->clear();
  if (path.empty() || of.empty()) return false;
  std::string ofPart, ofRest(of), pathPart, pathRest(path);
  while (true) {
    // The remainders need strings of their own, because SplitDirectory clears its outputs while
    // reading its input.
    std::string ofNext, pathNext;
    if (!SplitDirectory(ofRest, ofPart, ofNext)) {
      // `of` ran out: inside when something of `path` remains.
      if (pathRest.empty()) return false;
      if (rest) *rest = pathRest;
      return true;
    }
    if (!SplitDirectory(pathRest, pathPart, pathNext)) return false;
    if (!EqualComponent(ofPart, pathPart, ignoreCase)) return false;
    ofRest = std::move(ofNext);
    pathRest = std::move(pathNext);
  }
}

std::string MakeSystemPath(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string MakeSlashPath(std::string_view path) { return MakeSystemPath(path); }

std::string GetWorkingDir() {
  std::string buffer(4096, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // Only ERANGE means the buffer was too small. It doubles from 4096 up to 2 MiB, the last size
    // tried; other errors give up at once.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vardo::sys
