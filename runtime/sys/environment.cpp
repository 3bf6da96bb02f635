/*
 * Builds environment blocks as owned lists of "NAME=value" strings and finds programs in PATH-like
 * lists. An Environment starts empty or as a copy of the process block; its methods then find
 * entries by name, and the list methods split a value, merge folders into it and store it joined
 * again. The free functions for single variables work on the process itself and share one mutex
 * with FromProcess. Once copied, an Environment takes no lock.
 */
#include "runtime/sys/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/sys/path.h"

extern char** environ;

namespace vardo::sys {

namespace {

// setenv/getenv are not safe against each other; the IDE's own variables
// are read and written under this lock.
std::mutex& EnvMutex() {
  // A local static is constructed on first use, so the lock also works for callers that run during
  // static initialization.
  static std::mutex m;
  return m;
}

bool ValidName(std::string_view name) { return !name.empty() && name.find('=') == std::string_view::npos; }

// The size test keeps the index in range, and the '=' test rejects longer names: "PATH" matches
// "PATH=/bin" but not "PATHS=/x", where position 4 holds 'S'.
bool NameMatches(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry[name.size()] == '=' && std::string_view(entry).starts_with(name);
}

}  // namespace

Environment Environment::FromProcess() {
  Environment env;
  std::lock_guard lock(EnvMutex());
  for (char** e = environ; e && *e; ++e) env.entries_.emplace_back(*e);
  return env;
}

std::vector<std::string>::iterator Environment::Find(std::string_view name) {
  return std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return NameMatches(e, name); });
}

std::vector<std::string>::const_iterator Environment::Find(std::string_view name) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return NameMatches(e, name); });
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  if (!ValidName(name)) return std::nullopt;
  auto it = Find(name);
  if (it == entries_.end()) return std::nullopt;
  // Skips the name and its '='. An entry "A=" gives an empty string, so a variable set to nothing
  // differs from an unset one.
  return it->substr(name.size() + 1);
}

bool Environment::Set(std::string_view name, std::string_view value) {
  // A zero byte would cut the entry short once envp() hands it out as a C string.
  if (!ValidName(name) || name.find('\0') != std::string_view::npos || value.find('\0') != std::string_view::npos)
    return false;
  std::string entry = std::string(name) + "=" + std::string(value);
  // An existing entry is replaced in place and so keeps its position in the block.
  auto it = Find(name);
  if (it != entries_.end())
    *it = std::move(entry);
  else
    entries_.push_back(std::move(entry));
  return true;
}

void Environment::Unset(std::string_view name) {
  if (!ValidName(name)) return;
  // Removes every match and not just the first, since a block copied from the process may hold a
  // name twice.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const std::string& e) { return NameMatches(e, name); }),
                 entries_.end());
}

// The wanted folders are collected first, then the old entries not yet among them. "/a:/b" with
// {"/b", "/c", "/b"} becomes "/b:/c:/a". An unset variable counts as an empty list.
void Environment::PrependToList(std::string_view name, const std::vector<std::string>& folders, char separator) {
  std::vector<std::string> list = SplitPathList(Get(name).value_or(""), separator);
  std::vector<std::string> front;
  for (const auto& f : folders) {
    if (f.empty() || std::find(front.begin(), front.end(), f) != front.end()) continue;
    front.push_back(f);
  }
  for (auto& f : list)
    if (std::find(front.begin(), front.end(), f) == front.end()) front.push_back(std::move(f));
  Set(name, JoinPathList(front, separator));
}

// A folder already in the list keeps its place: "/a:/b" with {"/a", "/c"} becomes "/a:/b:/c".
void Environment::AppendToList(std::string_view name, const std::vector<std::string>& folders, char separator) {
  std::vector<std::string> list = SplitPathList(Get(name).value_or(""), separator);
  for (const auto& f : folders)
    if (!f.empty() && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
  Set(name, JoinPathList(list, separator));
}

std::vector<char*> Environment::envp() const {
  std::vector<char*> result;
  result.reserve(entries_.size() + 1);
  // The pointers lead into entries_ itself. The cast only serves the exec-style signature, which
  // wants char*; the strings must not be written through it.
  for (const auto& e : entries_) result.push_back(const_cast<char*>(e.c_str()));
  result.push_back(nullptr);
  return result;
}

std::vector<std::string> SplitPathList(std::string_view list, char separator) {
  std::vector<std::string> result;
  std::size_t i = 0;
  // For "a::b" the steps are i = 0 (takes "a"), i = 2 (empty, dropped), i = 3 (takes "b") and i =
  // 5, which ends the loop. Setting j to the size when no separator is left is what lets the last
  // entry through.
  while (i <= list.size()) {
    std::size_t j = list.find(separator, i);
    if (j == std::string_view::npos) j = list.size();
    if (j > i) result.emplace_back(list.substr(i, j - i));
    i = j + 1;
  }
  return result;
}

std::string JoinPathList(const std::vector<std::string>& folders, char separator) {
  std::string result;
  for (const auto& f : folders) {
    if (!result.empty()) result += separator;
    result += f;
  }
  return result;
}

std::optional<std::string> GetEnvironment(std::string_view name) {
  if (!ValidName(name)) return std::nullopt;
  // getenv needs a terminating zero, which a view does not promise.
  std::string n(name);
  std::lock_guard lock(EnvMutex());
  const char* v = std::getenv(n.c_str());
  if (!v) return std::nullopt;
  // Copied while the lock is held, because a later setenv or unsetenv may invalidate the pointer.
  return std::string(v);
}

bool SetEnvironment(std::string_view name, std::string_view value) {
  if (!ValidName(name)) return false;
  std::lock_guard lock(EnvMutex());
  // The 1 makes setenv overwrite an existing value.
  return setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

bool UnsetEnvironment(std::string_view name) {
  if (!ValidName(name)) return false;
  std::lock_guard lock(EnvMutex());
  return unsetenv(std::string(name).c_str()) == 0;
}

std::string FindProgramInPath(std::string_view program, std::string_view pathList) {
  if (program.empty()) return std::string();
  auto executable = [](const std::string& p) {
    struct stat st;
    // The regular-file test is needed because folders usually pass X_OK too. stat follows links,
    // so a link to a program counts.
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string_view::npos) {
    std::string p(program);
    return executable(p) ? p : std::string();
  }
  // Empty entries ("current folder" to execvp) are skipped: the IDE's
  // working directory is not the child's, and searching it is unsafe.
  for (const auto& folder : SplitPathList(pathList)) {
    std::string candidate = PathCat(folder, program);
    if (executable(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace vardo::sys
