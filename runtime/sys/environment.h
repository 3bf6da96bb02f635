// Environment blocks for child processes. Building a child's environment
// never changes the IDE's own: an Environment is an owned copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardo::sys {

// Separator of PATH-like lists on this host.
inline constexpr char PathListSeparator = ':';

class Environment {
 public:
  Environment() = default;  // empty block
  // A copy of the current process environment.
  static Environment FromProcess();

  // Names are case-sensitive.
  std::optional<std::string> Get(std::string_view name) const;
  bool Has(std::string_view name) const { return Get(name).has_value(); }
  // A name that is empty or holds '=' is refused (false).
  bool Set(std::string_view name, std::string_view value);
  void Unset(std::string_view name);

  // Puts `folders` in front of the list variable `name` (PATH,
  // LD_LIBRARY_PATH, ...), in the given order; entries already in the list
  // move to the front instead of appearing twice; empty entries are skipped.
  void PrependToList(std::string_view name, const std::vector<std::string>& folders,
                     char separator = PathListSeparator);
  void AppendToList(std::string_view name, const std::vector<std::string>& folders,
                    char separator = PathListSeparator);

  // "NAME=value" strings in insertion order (the process's order for FromProcess).
  const std::vector<std::string>& entries() const { return entries_; }
  // A null-terminated envp view; valid until the block changes.
  std::vector<char*> envp() const;

 private:
  std::vector<std::string>::iterator Find(std::string_view name);
  std::vector<std::string>::const_iterator Find(std::string_view name) const;
  std::vector<std::string> entries_;
};

// Splits a PATH-like list at `separator`, dropping empty entries.
std::vector<std::string> SplitPathList(std::string_view list, char separator = PathListSeparator);
std::string JoinPathList(const std::vector<std::string>& folders, char separator = PathListSeparator);

// The process's value of `name`, nullopt when unset.
std::optional<std::string> GetEnvironment(std::string_view name);
// Sets/unsets a variable of the IDE process itself. Only start-up code may
// use these (e.g. the language variable read back by a restart); children
// get their variables through an Environment instead.
bool SetEnvironment(std::string_view name, std::string_view value);
bool UnsetEnvironment(std::string_view name);

// Looks `program` up in the folders of `pathList` like execvp would; a name
// holding '/' is returned as is when it is executable. "" when not found.
std::string FindProgramInPath(std::string_view program, std::string_view pathList);

}  // namespace vardo::sys
