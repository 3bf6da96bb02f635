/*
 * Keeps a most-recent-first list of paths together with a log of the changes made to it. AddRecent
 * and Remove log a change and then apply it, while the Unrecorded variants and Apply touch just
 * the list. ReplacePaths takes in another list and replays the log on top. The JSON functions
 * carry the entries, not the log.
 */
#include "settings/recentpaths.h"

#include <algorithm>

namespace vide {

void ReplaceCharInStrings(std::vector<std::string>& strings, char from, char to) {
  for (std::string& s : strings) std::replace(s.begin(), s.end(), from, to);
}

// File identity is case-sensitive here: two paths differing only in case are
// two files, so duplicates are found by exact comparison.
void RecentPaths::Add(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  std::erase(paths_, path);
  paths_.push_back(std::move(path));
}

void RecentPaths::AddRecent(std::string_view path) {
  std::string copy(path);
  std::replace(copy.begin(), copy.end(), '\\', '/');
  pending_.push_back({true, copy});
  AddRecentUnrecorded(std::move(copy));
}

void RecentPaths::AddRecentUnrecorded(std::string path) {
  // Erasing first moves a known path to the top instead of doubling it. With nine entries, a new
  // path drops the last one and a known path drops none.
  std::erase(paths_, path);
  while (paths_.size() > MaxRecent - 1) paths_.pop_back();
  paths_.insert(paths_.begin(), std::move(path));
}

bool RecentPaths::RemoveUnrecorded(std::string_view path) { return std::erase(paths_, std::string(path)) > 0; }

void RecentPaths::Apply(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.add) AddRecentUnrecorded(c.path);
    else RemoveUnrecorded(c.path);
  }
}

void RecentPaths::ReplacePaths(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  // Replaying appends nothing to pending_, so it can be iterated here, and the log stays until
  // ClearPendingChanges.
  Apply(pending_);
}

void RecentPaths::ReplaceChar(char from, char to) {
  if (!paths_.empty()) ReplaceCharInStrings(paths_, from, to);
}

bool RecentPaths::Remove(std::string_view path) {
  pending_.push_back({false, std::string(path)});
  return RemoveUnrecorded(path);
}

nlohmann::ordered_json RecentToJson(const RecentPaths& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const std::string& p : list) a.push_back(p);
  return a;
}

bool RecentFromJson(RecentPaths& list, const nlohmann::ordered_json& value) {
  if (value.is_null()) return true;
  if (!value.is_array()) return false;
  list.Free();
  for (const auto& e : value)
    if (e.is_string() && !e.get_ref<const std::string&>().empty()) list.Add(e.get<std::string>());
  return true;
}

}  // namespace vide
