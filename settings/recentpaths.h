#pragma once
// Most-recent-first path lists of the File menu.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vardo::com {
struct ClassInfo;
struct EnumInfo;
}  // namespace vardo::com

namespace vide {

inline constexpr std::size_t MaxRecent = 9;

void ReplaceCharInStrings(std::vector<std::string>& strings, char from, char to);

class RecentPaths {
 public:
  virtual ~RecentPaths() = default;

  // What this instance did to the list since it was last written: the file
  // shared with other instances gets these applied to what it holds then,
  // so that no instance's entries are lost to another's older copy.
  struct Change {
    bool add = true;  // AddRecent; else Remove
    std::string path;
    bool operator==(const Change&) const = default;
  };

  // Appends `path` (filling a list from a file): an earlier equal entry goes.
  void Add(std::string path);
  // Puts `path` at the top; the list never holds more than MaxRecent entries.
  void AddRecent(std::string_view path);
  void ReplaceChar(char from, char to);
  // Removes every entry equal to `path`; true when one went.
  bool Remove(std::string_view path);

  // The changes not yet written, oldest first.
  const std::vector<Change>& pendingChanges() const { return pending_; }
  void ClearPendingChanges() { pending_.clear(); }
  // Applies changes without recording them (what the file gets).
  void Apply(const std::vector<Change>& changes);
  // The entries become `paths` (another instance's list), with this list's
  // pending changes applied again on top.
  void ReplacePaths(std::vector<std::string> paths);

  void Free() { paths_.clear(); }
  std::size_t size() const { return paths_.size(); }
  bool empty() const { return paths_.empty(); }
  const std::string& operator[](std::size_t i) const { return paths_[i]; }
  auto begin() const { return paths_.begin(); }
  auto end() const { return paths_.end(); }
  const std::vector<std::string>& paths() const { return paths_; }
  std::vector<std::string>& pathsRef() { return paths_; }

 private:
  void AddRecentUnrecorded(std::string path);
  bool RemoveUnrecorded(std::string_view path);

  std::vector<std::string> paths_;
  std::vector<Change> pending_;
};

class RecentFiles : public RecentPaths {};
class RecentWorkspaces : public RecentPaths {};

// The records stored in "recentFiles.vxon" and "recentWorkspaces.vxon".
struct RecentFilesData {
  static const vardo::com::ClassInfo& Class();
  RecentFiles recentFiles;
};
struct RecentWorkspacesData {
  static const vardo::com::ClassInfo& Class();
  RecentWorkspaces recentWorkspaces;
};

// A recent list in the object notation: an array of paths. Reading sends
// each string through Add, so separators are normalised and duplicates
// dropped as the list fills; a value that is not an array is refused.
nlohmann::ordered_json RecentToJson(const RecentPaths& list);
bool RecentFromJson(RecentPaths& list, const nlohmann::ordered_json& value);

}  // namespace vide
