// The find-in-files worker. It walks a folder tree, or the files of projects
// listed beforehand on the GUI thread, finds (and in replace mode replaces)
// a text in their lines and writes its results into a log sink. It never
// touches a widget or the live project model: everything it needs is copied
// into a SearchJob before it starts, and the sink it writes to is the only
// way out (on the GUI side a PostingLogSink carries the writes over), apart
// from documents open in an editor, which Replace in Files reaches through
// OpenDocuments on the GUI thread.
//
// The search thread walks and writes the log; a pool of workers opens and
// searches the files meanwhile. Results are written per file in walk order,
// so the log reads exactly as a search of one file after the other would.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "buildsystem/driver/buildlog.h"  // StatusLogSink
#include "shell/find/findlog.h"

class QObject;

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
  bool outside = false;   // files: not inside the project folder
};

// The project walk over `project`'s tree from `start` (its top node when
// null): resources skipped, a folder's children visited when `subDirs` or
// when it is on the first level below the start, at most 1022 levels (the
// item after the last level reached is a tooDeep item). File paths are the
// nodes' full paths with their folder expressions evaluated; shown paths are
// relative to the project folder, prefixed "(<project name>)" with `prefix`;
// a file outside the project folder is marked so, and in `replacing` shown
// by its full path (a replacement there should be seen for what it is).
// Call on the thread that owns the project.
void AppendProjectWalk(const Project& project, const ProjectNode* start, bool subDirs, bool prefix,
                       std::vector<SearchItem>& items, bool replacing = false);

// A file open in an editor when the search started.
struct OpenDocumentFile {
  std::string path;  // as the editor names it
  dev_t dev = 0;     // the file it names (0, 0 when there is none on disk)
  ino_t ino = 0;
};

// Bytes [start, start + length) of a text.
struct TextRange {
  std::size_t start = 0;
  std::size_t length = 0;
};

// The documents open in editors, as Replace in Files changes them instead of
// their files (which the editor would then offer to reload over the user's
// edits). Called on the thread of the context given to the SearchThread.
class OpenDocuments {
 public:
  virtual ~OpenDocuments() = default;
  // The UTF-8 text of the document open for `path`; nullopt when none is.
  virtual std::optional<std::string> OpenDocumentText(const std::string& path) = 0;
  // Replaces `ranges` (ascending, apart) of that text with `text`, as one
  // undoable edit. False when nothing was changed.
  virtual bool ReplaceInOpenDocument(const std::string& path, const std::vector<TextRange>& ranges,
                                     std::string_view text) = 0;
};

struct SearchJob {
  SearchCriteria criteria;
  std::string projectName;          // project mode: shown in the header
  std::vector<SearchItem> items;    // project modes: the walk, listed beforehand
  std::vector<OpenDocumentFile> openDocuments;  // replace mode: replaced in the editor, not on disk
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
  // ... and at most one in this many milliseconds (0: no such limit).
  void SetProgressInterval(int ms) { progressInterval_ = ms < 0 ? 0 : ms; }
  // How many threads search files; 0 (the default) picks from the processor.
  void SetWorkerCount(int n) { workerCount_ = n < 0 ? 0 : n; }
  // The read buffer, and how many bytes of result lines one file (and all
  // files) may have waiting to be written before a worker leaves the rest
  // of a file to the writing thread. Tests make them small.
  struct Limits {
    std::size_t block = std::size_t{256} << 10;
    std::size_t jobOutput = std::size_t{1} << 20;
    std::size_t totalOutput = std::size_t{32} << 20;
  };
  void SetLimits(const Limits& limits) { limits_ = limits; }
  // Where open documents are reached: `documents` is called on `context`'s
  // thread (directly when that is the searching thread or `context` is null).
  void SetOpenDocuments(OpenDocuments* documents, QObject* context) {
    documents_ = documents;
    documentsContext_ = context;
  }

  // The search thread's wait for a call on the documents' thread; a stop
  // request ends the wait (the call is then dropped unless it has begun).
  struct PendingCall;

 private:
  class Walker;
  void Join();
  void CancelCall();

  StatusLogSink& sink_;
  std::thread thread_;
  std::atomic<bool> active_{false};
  std::atomic<bool> abort_{false};
  std::atomic<bool> abortNow_{false};
  int progressEvery_ = 1;
  int progressInterval_ = 0;
  int workerCount_ = 0;
  Limits limits_;
  OpenDocuments* documents_ = nullptr;
  QObject* documentsContext_ = nullptr;
  std::mutex callMutex_;
  std::shared_ptr<PendingCall> call_;
  mutable std::mutex totalsMutex_;
  SearchTotals lastTotals_;
};

}  // namespace vide
