// The find-in-files worker. It walks a folder tree, or the files of projects
// listed beforehand on the GUI thread, finds (and in replace mode replaces)
// a text in their lines and writes its results into a log sink. It never
// touches a widget or the live project model: everything it needs is copied
// into a SearchJob before it starts, and the sink it writes to is the only
// way out (on the GUI side a PostingLogSink carries the writes over).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "buildsystem/driver/buildlog.h"  // StatusLogSink
#include "shell/find/findlog.h"

namespace vide {

class Project;
class ProjectNode;

enum class FindInFilesMode { directory = 0, workspace = 1, project = 2 };

// A file-type filter: a name for the user and the extensions it admits.
struct SearchFileFilter {
  std::string name;
  std::string extensions;  // "vx, vxh"; empty admits every file
  // The extension of `fileName` equals one of the list, ignoring ASCII case.
  bool Admits(std::string_view fileName) const;
};

// The six rows the workspace window hands to the dialog (names translated);
// the second row is the one it preselects.
std::vector<SearchFileFilter> FindInFilesFileFilters();

// What the dialog copies into the thread for one search.
struct SearchCriteria {
  bool subDirs = false;
  bool contentMatchCase = false;
  bool contentWholeWord = false;
  std::string dir;              // folder of directory mode
  std::string contentCriteria;  // "" = none
  std::string contentReplace;
  std::string nameCriteria;  // "" = none; always ignoring case
  SearchFileFilter filter;
  FindInFilesMode mode = FindInFilesMode::directory;
  bool replaceMode = false;
};

// One entry of a project walk, listed on the GUI thread in walk order.
struct SearchItem {
  enum class Kind { file, folder, tooDeep };
  Kind kind = Kind::file;
  std::string name;       // the node's name (what the name text is matched against)
  std::string fullPath;   // files: the file on disk
  std::string shownPath;  // path relative to the project folder, "(name)" prefixed where needed
};

// The project walk over `project`'s tree from `start` (its top node when
// null): resources skipped, a folder's children visited when `subDirs` or
// when it is on the first level below the start, at most 1022 levels (the
// item after the last level reached is a tooDeep item). File paths are the
// nodes' full paths with their folder expressions evaluated; shown paths are
// relative to the project folder, prefixed "(<project name>)" with `prefix`.
// Call on the thread that owns the project.
void AppendProjectWalk(const Project& project, const ProjectNode* start, bool subDirs, bool prefix,
                       std::vector<SearchItem>& items);

struct SearchJob {
  SearchCriteria criteria;
  std::string projectName;          // project mode: shown in the header
  std::vector<SearchItem> items;    // project modes: the walk, listed beforehand
  FindLogTexts texts = FindLogTexts::Translated();
};

// What one search found; the summary line says the same.
struct SearchTotals {
  int filesSearched = 0;
  int filesWithMatches = 0;  // content: files with matches; name only: files matched by name
  int matchTotal = 0;        // content: matches (replacements); name only: folders and files matched
  int writeFailures = 0;
  bool aborted = false;
};

class SearchThread {
 public:
  // `sink` receives every write, from the search thread; it must outlive
  // the thread (the destructor stops and waits).
  explicit SearchThread(StatusLogSink& sink);
  ~SearchThread();
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;

  // Stops and waits for a running search, then starts `job` on a new thread.
  void Start(SearchJob job);
  // Runs `job` on the calling thread (tests, benchmarks).
  SearchTotals Run(const SearchJob& job);

  // The first call asks the search to stop after the current file, later
  // calls to stop at once (inside the current file). Returns the previous
  // "stop after the file" state. Any thread.
  bool Abort();
  // Sets both stop requests and waits for the thread to end.
  void StopAndWait();
  // Waits at most `seconds` for the thread to end; true when it has.
  bool Wait(double seconds);

  bool active() const { return active_.load(); }
  SearchTotals lastTotals() const;

  // Progress (status) lines are written only when this many files or
  // folders were passed since the last one, so a search over a large tree
  // does not flood the log; 1 writes every one.
  void SetProgressEvery(int n) { progressEvery_ = n < 1 ? 1 : n; }

 private:
  class Walker;
  void Join();

  StatusLogSink& sink_;
  std::thread thread_;
  std::atomic<bool> active_{false};
  std::atomic<bool> abort_{false};
  std::atomic<bool> abortNow_{false};
  int progressEvery_ = 1;
  mutable std::mutex totalsMutex_;
  SearchTotals lastTotals_;
};

}  // namespace vide
