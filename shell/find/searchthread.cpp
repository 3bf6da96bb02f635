#include "shell/find/searchthread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <new>
#include <set>
#include <type_traits>

#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "shell/find/replacestream.h"
#include "shell/find/textsearch.h"

namespace vide {

namespace sys = vardo::sys;

// ------------------------------------------------------------------ filters

bool SearchFileFilter::Admits(std::string_view fileName) const {
  std::string_view list = extensions;
  std::size_t first = list.find_first_not_of(" ,;\t");
  if (first == std::string_view::npos) return true;
  const std::string ext = FoldCase(sys::GetExtension(fileName));
  while (first != std::string_view::npos) {
    const std::size_t end = list.find_first_of(" ,;\t", first);
    const std::string_view item = list.substr(first, end == std::string_view::npos ? end : end - first);
    if (item == "*" || FoldCase(item) == ext) return true;
    if (end == std::string_view::npos) break;
    first = list.find_first_not_of(" ,;\t", end);
  }
  return false;
}

std::vector<SearchFileFilter> FindInFilesFileFilters() {
  using sys::GetTranslatedString;
  return {
      {GetTranslatedString("Vx Files (*.vx, *.vxh)"), "vx, vxh"},
      {GetTranslatedString("C/C++/Vx Files (*.vx, *.vxh, *.c, *.cpp, *.cc, *.cxx, *.h, *.hpp, *.hh, *.hxx)"),
       "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx"},
      {GetTranslatedString("Header Files for Vx/C/C++ (*.vxh, *.h, *.hpp, *.hh, *.hxx)"), "vxh, h, hpp, hh, hxx"},
      {GetTranslatedString("C/C++/Vx Source Files (*.vx, *.c, *.cpp, *.cc, *.cxx)"), "vx, c, cpp, cc, cxx"},
      {GetTranslatedString("Text files (*.txt)"), "txt"},
      {GetTranslatedString("All files"), ""},
  };
}

// ------------------------------------------------------------- project walk

namespace {

constexpr int maxProjectLevels = 1022;
constexpr std::size_t maxDirFrames = 1024;

// A project file's entry: where it is, and how the log names it.
SearchItem FileItem(const ProjectNode& node, const std::string& projectDir, const std::string& prefix,
                    bool replacing) {
  SearchItem item;
  item.kind = SearchItem::Kind::file;
  item.name = node.name;
  item.fullPath = node.GetFullFilePath(true, true);
  const std::string relative = sys::MakePathRelative(item.fullPath, projectDir);
  item.outside = relative == ".." || relative.starts_with("../") || sys::IsAbsolutePath(relative);
  item.shownPath = item.outside && replacing ? item.fullPath : prefix + relative;
  return item;
}

void WalkNode(const ProjectNode& node, int level, bool subDirs, const std::string& projectDir,
              const std::string& prefix, bool replacing, std::vector<SearchItem>& items, bool& tooDeep) {
  for (const auto& childPtr : node.files) {
    if (tooDeep) return;
    const ProjectNode& child = *childPtr;
    if (child.type == NodeTypes::resources || child.kind == ProjectNodeType::resources) continue;
    if (child.type == NodeTypes::file) {
      items.push_back(FileItem(child, projectDir, prefix, replacing));
    } else if (child.type == NodeTypes::folder) {
      SearchItem item;
      item.kind = SearchItem::Kind::folder;
      item.name = child.name;
      item.shownPath = prefix + (child.path().empty() ? child.name : child.path());
      items.push_back(std::move(item));
      if (subDirs || level == 0) {
        if (level + 1 >= maxProjectLevels) {
          SearchItem deep;
          deep.kind = SearchItem::Kind::tooDeep;
          items.push_back(std::move(deep));
          tooDeep = true;
          return;
        }
        WalkNode(child, level + 1, subDirs, projectDir, prefix, replacing, items, tooDeep);
      }
    }
  }
}

}  // namespace

void AppendProjectWalk(const Project& project, const ProjectNode* start, bool subDirs, bool prefix,
                       std::vector<SearchItem>& items, bool replacing) {
  const std::string projectDir = project.topNode().path();
  const std::string pre = prefix ? "(" + project.name() + ")" : std::string();
  bool tooDeep = false;
  const ProjectNode& from = start ? *start : project.topNode();
  if (from.type == NodeTypes::file) {
    // A start at a file searches that file alone.
    items.push_back(FileItem(from, projectDir, pre, replacing));
    return;
  }
  WalkNode(from, 0, subDirs, projectDir, pre, replacing, items, tooDeep);
}

// ------------------------------------------------------------------- walker

namespace {

constexpr std::size_t binaryProbe = 64u << 10;      // a NUL byte in here makes a file binary
constexpr std::size_t windowCap = 4096;             // project files prepared ahead of the writing
// Files walked but not yet written past which the workers stop listing
// folders (and only search): the walk ahead of the writing stays bounded.
constexpr std::size_t listingCap = 65536;
// The walk is the workers' too, so the writing thread mostly waits: more
// than this many seldom pay for their start.
constexpr int maxWorkers = 12;
constexpr std::size_t initialWorkers = 4;

std::string Plural(int n, const char* suffix) { return n == 1 ? std::string() : std::string(suffix); }

// Lines are the text between '\n's; a '\r' before the '\n' is not shown.
std::string_view LineText(std::string_view buf, std::size_t start, std::size_t end) {
  if (end > start && buf[end - 1] == '\r') --end;
  return buf.substr(start, end - start);
}

// A thread's read buffer, mapped with its pages in place: a page fault
// while reading into it would queue behind every other thread's mapping
// (thread stacks, heaps), which is where many threads spend their time.
class ReadBlock {
 public:
  ReadBlock() = default;
  ReadBlock(const ReadBlock&) = delete;
  ReadBlock& operator=(const ReadBlock&) = delete;
  ~ReadBlock() {
    if (owned_) ::munmap(data_, size_);
  }
  // A piece of a mapping made for all threads at once (fewer mappings, each
  // of which every thread waits for); not this block's to unmap.
  void Use(char* data, std::size_t size) {
    if (owned_) ::munmap(data_, size_);
    data_ = data;
    size_ = size;
    owned_ = false;
  }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  // Room for at least `n` bytes; the first `keep` stay.
  void Grow(std::size_t n, std::size_t keep = 0) {
    if (n <= size_) return;
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (keep) std::memcpy(p, data_, keep);
    if (owned_) ::munmap(data_, size_);
    data_ = static_cast<char*>(p);
    size_ = n;
    owned_ = true;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool owned_ = false;
};

// A folder's entries by name, as readdir tells their kind: the walk needs
// no stat for them (only for links, and where the file system does not say).
struct Listed {
  std::string name;
  unsigned char type;
};

// An open folder whose files the workers open relative to it: no walk of
// the whole path for every file. Kept only while few are open at once (a
// process's first 64 descriptors need no growing of its table, which waits
// for every thread).
std::atomic<int> gOpenFolders{0};
constexpr int maxOpenFolders = 40;

struct FolderHandle {
  explicit FolderHandle(int fd) : fd_(fd) { ++gOpenFolders; }
  ~FolderHandle() {
    ::close(fd_);
    --gOpenFolders;
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Lists `name` in `parent` (or `path` without one), never through a link.
// Read straight into a buffer of the thread's own: a directory stream would
// allocate and free a large buffer for every folder.
std::vector<Listed> ListFolder(const FolderHandle* parent, const std::string& name, const std::string& path,
                               std::shared_ptr<FolderHandle>& handle) {
  std::vector<Listed> out;
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = parent ? ::openat(parent->fd(), name.c_str(), flags) : -1;
  if (fd < 0) fd = ::open(path.empty() ? "." : path.c_str(), parent ? flags : flags & ~O_NOFOLLOW);
  if (fd < 0) return out;
  alignas(dirent64) static thread_local char buffer[16384];
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
      out.push_back({e->d_name, e->d_type});
    }
  }
  std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  if (gOpenFolders.load() < maxOpenFolders)
    handle = std::make_shared<FolderHandle>(fd);
  else
    ::close(fd);
  return out;
}

enum class FileState { waiting, notAFile, cannotOpen, searched };

struct ResultLine {
  std::string text;
  int matches;
};

// A name as the log shows it below its folder's shown path.
std::string JoinShown(const std::string& folderShown, const std::string& name) {
  return folderShown.empty() ? name : folderShown + "/" + name;
}

// A listed folder as its files know it. The names of a file are made from
// it only when needed: most files are searched and never named.
struct FolderInfo {
  std::string path;
  std::string shown;                     // relative to the searched folder ("" for that folder)
  std::shared_ptr<FolderHandle> handle;  // when kept: its files are opened relative to it
};

// One file for the workers. `lines` and what the worker leaves to the
// writer part way (partial, resumeAt, resumeLine, waitingBytes) are guarded
// by the pipeline's mutex; the rest of the results are the worker's until
// `done`, and read by the writer only after it: most files end without a
// turn at the lock.

struct FileJob {
  std::shared_ptr<const FolderInfo> dir;  // a folder's file: `name` in it
  std::string name;
  std::string fullPath;  // a project's file
  std::string shown;     // a project's file; a folder's, made by Shown

  bool notRegular = false;  // the listing said device, FIFO or socket: never opened
  bool detectLink = false;  // is the path itself a symbolic link? (replace mode, project files)
  bool prescan = false;     // replace mode: only whether it holds the text (binary files: how often)

  std::atomic<bool> claimed{false};  // a worker (or the writer) searches it
  std::atomic<bool> wanted{false};   // being written: a first stop request lets it finish
  std::atomic<bool> done{false};
  FileState state = FileState::waiting;
  std::vector<ResultLine> lines;
  std::size_t waitingBytes = 0;
  std::vector<ResultLine> lastLines;  // after `lines`: handed over with `done`
  std::size_t lastBytes = 0;
  bool binary = false;
  int binaryMatches = 0;
  bool hasMatch = false;
  bool isLink = false;
  bool partial = false;          // the writer searches on from resumeAt (line resumeLine)
  std::uint64_t resumeAt = 0;
  long long resumeLine = 1;
  struct stat st {};

  std::string Path() const { return dir ? sys::PathCat(dir->path, name) : fullPath; }
  // Made the first time: by the worker before `done`, or by the writer after it.
  const std::string& Shown() {
    if (shown.empty() && dir) {
      std::string s = JoinShown(dir->shown, name);
      shown = HasControlCharacters(s) ? ShownPathText(s) : std::move(s);
    }
    return shown;
  }
};

enum class EntryKind { folder, countedFile, listedFile, searchedFile, tooDeep };

struct Folder;

struct Entry {
  Entry() = default;
  explicit Entry(EntryKind k, std::string n = {}, std::string s = {}) : kind(k), name(std::move(n)), shown(std::move(s)) {}
  EntryKind kind = EntryKind::countedFile;
  std::string name;   // folders: what the name text is matched against
  std::string shown;  // folders and listed files
  bool isLink = false;
  std::shared_ptr<FileJob> job;
  std::shared_ptr<Folder> folder;  // a folder the walk enters
};

// A folder of the walk, listed by whoever comes first: a worker, as soon
// as its parent was listed, or the writer when it gets there. Its entries
// are the writer's once `state` says listed.
struct Folder {
  std::shared_ptr<FolderHandle> parent;
  std::string name;
  std::string path;
  std::string shown;       // relative to the searched folder ("" for that folder)
  std::size_t depth = 1;   // the searched folder is 1
  std::vector<std::uint32_t> order;  // its place in the walk: the entry indices down to it
  std::atomic<int> state{0};        // unclaimed, being listed, listed
  std::atomic<bool> wanted{false};  // the writer waits for it
  std::vector<Entry> entries;

  bool Claim() {
    int expected = 0;
    return state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
  }
};

}  // namespace

struct SearchThread::PendingCall {
  std::mutex mutex;
  std::condition_variable cv;
  bool running = false;
  bool done = false;
  bool cancelled = false;
};

class SearchThread::Walker {
  static Limits Sane(Limits l) {
    l.block = std::max<std::size_t>(l.block, 64);
    return l;
  }

 public:
  Walker(SearchThread& owner, const SearchJob& job)
      : owner_(owner),
        sink_(owner.sink_),
        job_(job),
        c_(job.criteria),
        t_(job.texts),
        limits_(Sane(owner.limits_)),
        matcher_(c_.contentCriteria, c_.contentMatchCase, c_.contentWholeWord) {}

  ~Walker() {
    if (blocks_) ::munmap(blocks_, blocksSize_);
  }

  SearchTotals Run() {
    WriteHeader();
    if (!c_.contentCriteria.empty() || c_.mode == FindInFilesMode::directory) StartWorkers();
    Pipeline();
    StopWorkers();
    totals_.aborted = owner_.abort_.load();
    WriteSummary();
    return totals_;
  }

 private:
  bool Aborted() const { return owner_.abort_.load(std::memory_order_relaxed); }
  bool AbortedNow() const { return owner_.abortNow_.load(std::memory_order_relaxed); }

  // Whether a progress line is due now (each is replaced by the next, so
  // more than a screen can show are not made at all).
  bool ProgressDue() {
    if (++progressCount_ < owner_.progressEvery_) return false;
    if (owner_.progressInterval_ > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastProgress_ < std::chrono::milliseconds(owner_.progressInterval_)) return false;
      lastProgress_ = now;
    }
    progressCount_ = 0;
    return true;
  }

  void WriteHeader() {
    const bool hasName = !c_.nameCriteria.empty(), hasContent = !c_.contentCriteria.empty();
    const std::string nameClause = hasName ? FormatText(t_.nameClause, {c_.nameCriteria}) : std::string();
    const std::string andWord = hasName && hasContent ? t_.andWord : std::string();
    const std::string contentClause = hasContent ? FormatText(t_.contentClause, {c_.contentCriteria}) : std::string();
    std::string filterName = c_.filter.name.empty() || c_.filter.name == t_.allFiles ? t_.files : c_.filter.name;
    switch (c_.mode) {
      case FindInFilesMode::directory:
        sink_.Log(FormatText(t_.searchingDirectory, {c_.dir, c_.subDirs ? t_.andSubDirs : std::string(), filterName,
                                                     nameClause, andWord, contentClause}));
        break;
      case FindInFilesMode::workspace:
        sink_.Log(FormatText(t_.searchingWorkspace, {filterName, nameClause, andWord, contentClause}));
        break;
      case FindInFilesMode::project:
        sink_.Log(
            FormatText(t_.searchingProject, {job_.projectName, filterName, nameClause, andWord, contentClause}));
        break;
    }
  }

  bool NameMatch(std::string_view name) const {
    return !c_.nameCriteria.empty() && ContainsIgnoreCase(name, c_.nameCriteria);
  }

  // ------------------------------------------------------------- the walk

  // Lists `f` in name order (the order the writer writes in) and hands its
  // files and folders to the workers. Runs on a worker or on the writer.
  void List(Folder& f) {
    std::vector<std::shared_ptr<FileJob>> jobs;
    std::vector<std::shared_ptr<Folder>> folders;
    if (!Aborted()) {
      std::shared_ptr<FolderHandle> handle;
      std::vector<Listed> listing = ListFolder(f.parent.get(), f.name, f.path, handle);
      f.entries.reserve(listing.size());
      Listing here{std::make_shared<FolderInfo>(FolderInfo{f.path, f.shown, std::move(handle)}),
                   std::shared_ptr<FileJob[]>(new FileJob[listing.size()])};
      for (Listed& e : listing)
        if (!AddEntry(f, here, e, jobs, folders)) break;
    }
    f.parent.reset();
    Hand(jobs, folders);
    f.state.store(2);
    // The writer sets `wanted` before it looks at `state`: either it sees
    // the folder listed, or this sees it waiting.
    if (f.wanted.load()) {
      std::lock_guard lock(mutex_);
      listedCv_.notify_all();
    }
  }

  // A folder being listed: what its files share, and their jobs, made at
  // once (one allocation a folder, not one a file).
  struct Listing {
    std::shared_ptr<const FolderInfo> info;
    std::shared_ptr<FileJob[]> jobs;
    std::size_t used = 0;
    std::shared_ptr<FileJob> NewJob() { return std::shared_ptr<FileJob>(jobs, &jobs[used++]); }
  };

  // One entry of a folder's listing; false ends the walk (too deep).
  bool AddEntry(Folder& f, Listing& here, Listed& e, std::vector<std::shared_ptr<FileJob>>& jobs,
                std::vector<std::shared_ptr<Folder>>& folders) {
    const FolderHandle* handle = here.info->handle.get();
    unsigned char type = e.type;
    struct stat st;
    const int at = handle ? handle->fd() : AT_FDCWD;
    std::string fullPath;  // only where the name alone will not do
    auto where = [&] {
      if (handle) return e.name.c_str();
      if (fullPath.empty()) fullPath = sys::PathCat(f.path, e.name);
      return fullPath.c_str();
    };
    if (type == DT_UNKNOWN) {
      if (::fstatat(at, where(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;  // gone meanwhile
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
    }
    const bool isLink = type == DT_LNK;
    if (isLink) {
      // What the link points to; a dangling link, or one to a device or FIFO, is no file to search.
      if (::fstatat(at, where(), &st, 0) != 0) return true;
      if (S_ISDIR(st.st_mode))
        type = DT_DIR;
      else if (S_ISREG(st.st_mode))
        type = DT_REG;
      else
        return true;
    }
    if (type == DT_DIR) {
      std::string shown = JoinShown(f.shown, e.name);
      Entry entry(EntryKind::folder, std::move(e.name), std::move(shown));
      // A linked folder is never entered: it may lead out of the tree or round in a loop.
      const bool enter = c_.subDirs && !isLink && entry.name != ".git";
      if (enter && f.depth >= maxDirFrames) {
        f.entries.push_back(std::move(entry));
        f.entries.emplace_back(EntryKind::tooDeep);
        return false;
      }
      if (enter) {
        auto child = std::make_shared<Folder>();
        child->parent = here.info->handle;
        child->name = entry.name;
        child->path = fullPath.empty() ? sys::PathCat(f.path, entry.name) : std::move(fullPath);
        child->shown = entry.shown;
        child->depth = f.depth + 1;
        child->order.reserve(f.order.size() + 1);
        child->order = f.order;
        child->order.push_back(static_cast<std::uint32_t>(f.entries.size()));
        entry.folder = child;
        folders.push_back(std::move(child));
      }
      f.entries.push_back(std::move(entry));
      return true;
    }
    Entry entry;
    if (!c_.filter.Admits(e.name)) return true;
    if (FileEntryKind(e.name, entry)) {
      if (entry.kind == EntryKind::listedFile) entry.shown = JoinShown(f.shown, e.name);
    } else {
      auto job = here.NewJob();
      job->dir = here.info;
      job->name = std::move(e.name);
      job->notRegular = type != DT_REG;
      job->prescan = c_.replaceMode;
      job->isLink = isLink;
      entry.kind = EntryKind::searchedFile;
      entry.isLink = isLink;
      entry.job = job;
      jobs.push_back(std::move(job));
    }
    f.entries.push_back(std::move(entry));
    return true;
  }

  // The kind of a file's entry that is not searched (counted, or listed by
  // its name); false when the file is searched.
  bool FileEntryKind(std::string_view name, Entry& entry) const {
    if (!c_.nameCriteria.empty() && !NameMatch(name)) {
      entry.kind = EntryKind::countedFile;
      return true;
    }
    if (c_.contentCriteria.empty()) {
      entry.kind = EntryKind::listedFile;
      return true;
    }
    return false;
  }

  // The entry of a project's file; false when the filter leaves it out.
  bool ProjectFileEntry(const SearchItem& item, Entry& entry, std::vector<std::shared_ptr<FileJob>>& jobs) {
    if (!c_.filter.Admits(item.name)) return false;
    if (FileEntryKind(item.name, entry)) {
      if (entry.kind == EntryKind::listedFile) entry.shown = item.shownPath;
      return true;
    }
    auto job = std::make_shared<FileJob>();
    job->fullPath = item.fullPath;
    job->shown = HasControlCharacters(item.shownPath) ? ShownPathText(item.shownPath) : item.shownPath;
    job->detectLink = c_.replaceMode;
    job->prescan = c_.replaceMode;
    entry.kind = EntryKind::searchedFile;
    entry.job = job;
    jobs.push_back(std::move(job));
    return true;
  }

  // ---------------------------------------------------------- the writing

  // Writes the entries in walk order, each as soon as it is complete,
  // while the workers list and search ahead.
  void Pipeline() {
    if (c_.mode == FindInFilesMode::directory)
      WriteFolders();
    else
      WriteItems();
  }

  void WriteFolders() {
    auto root = std::make_shared<Folder>();
    root->path = c_.dir;
    struct Frame {
      std::shared_ptr<Folder> folder;
      std::size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back({std::move(root)});
    AwaitListing(*frames.back().folder);
    // A stop request ends the search before the next entry.
    while (!frames.empty() && !Aborted()) {
      Frame& top = frames.back();
      if (top.next == top.folder->entries.size()) {
        frames.pop_back();
        continue;
      }
      Entry& e = top.folder->entries[top.next++];
      std::shared_ptr<Folder> child = std::move(e.folder);
      Write(e);
      e = Entry{};  // its results and names are of no more use
      if (child) {
        AwaitListing(*child);
        frames.push_back({std::move(child)});
      }
    }
  }

  // Project files: prepared a window ahead of the writing, so that the
  // workers search while the writer writes.
  void WriteItems() {
    std::deque<Entry> window;
    std::size_t nextItem = 0;
    bool end = false;
    std::vector<std::shared_ptr<FileJob>> jobs;
    std::vector<std::shared_ptr<Folder>> noFolders;
    while (!Aborted()) {
      if (!end && window.size() < windowCap / 2) {
        for (; window.size() < windowCap && nextItem < job_.items.size() && !end; ++nextItem) {
          const SearchItem& item = job_.items[nextItem];
          Entry entry;
          switch (item.kind) {
            case SearchItem::Kind::folder:
              window.emplace_back(EntryKind::folder, item.name, item.shownPath);
              break;
            case SearchItem::Kind::file:
              if (ProjectFileEntry(item, entry, jobs)) window.push_back(std::move(entry));
              break;
            case SearchItem::Kind::tooDeep:
              window.emplace_back(EntryKind::tooDeep);
              end = true;
              break;
          }
        }
        end = end || nextItem >= job_.items.size();
        Hand(jobs, noFolders);
      }
      if (window.empty()) break;
      Write(window.front());
      window.pop_front();
    }
  }

  // While the writer waits for a file or a folder, it does what a worker
  // would: sleeping and being woken again costs more, and on a busy
  // machine the thread it waits for may not run for a while.
  void AwaitSearch(FileJob& job) {
    while (!job.done.load(std::memory_order_acquire)) {
      if (!job.claimed.exchange(true)) {
        Search(job, writerMatcher_, writerBlock_);
        return;
      }
      if (!HelpOnce()) return;  // TakeLines waits for it
    }
  }

  // Waits for a folder to be listed, or lists it when no one has begun.
  void AwaitListing(Folder& f) {
    if (f.state.load(std::memory_order_acquire) == 2) return;
    if (f.Claim()) return List(f);
    while (f.state.load(std::memory_order_acquire) != 2)
      if (!HelpOnce()) {
        f.wanted.store(true);
        std::unique_lock lock(mutex_);
        listedCv_.wait(lock, [&] { return f.state.load() == 2; });
        return;
      }
  }

  // Takes what a worker would take next and does it; false when there is nothing.
  bool HelpOnce() {
    std::shared_ptr<Folder> folder;
    std::shared_ptr<FileJob> job;
    {
      std::lock_guard lock(queueMutex_);
      if (!TakeTask(folder, job, 1)) return false;
    }
    if (folder) {
      if (folder->Claim()) List(*folder);
    } else {
      RunJob(*job, writerMatcher_, writerBlock_);
    }
    return true;
  }

  void Write(const Entry& e) {
    switch (e.kind) {
      case EntryKind::folder:
        if (NameMatch(e.name)) {
          ++nameMatches_;
          sink_.Log(ShownPathText(e.shown) + "\n");
        }
        if (ProgressDue()) sink_.Tell(FormatText(t_.progressFolder, {ShownPathText(e.shown)}));
        break;
      case EntryKind::countedFile:
        ++totals_.filesSearched;
        break;
      case EntryKind::listedFile:
        ++totals_.filesSearched;
        ++nameMatches_;
        ++nameMatchedFiles_;
        sink_.Log(ShownPathText(e.shown) + "\n");
        break;
      case EntryKind::searchedFile: {
        if (ProgressDue()) {
          // Not the job's own: the worker may be making it now.
          FileJob& job = *e.job;
          const std::string shown = job.dir ? JoinShown(job.dir->shown, job.name) : job.shown;
          sink_.Tell(FormatText(t_.progressFile, {ShownPathText(shown), c_.contentCriteria}));
        }
        AwaitSearch(*e.job);
        if (pendingFiles_.fetch_sub(1) == listingCap) {
          std::lock_guard lock(queueMutex_);
          queueCv_.notify_all();  // the workers list folders again
        }
        const int result = c_.replaceMode ? ReplaceInFile(e) : FindInFile(e);
        if (result == notAFile) return;
        ++totals_.filesSearched;
        if (result > 0) {
          totals_.matchTotal += result;
          ++totals_.filesWithMatches;
        }
        break;
      }
      case EntryKind::tooDeep:
        owner_.abort_.store(true);
        sink_.Log(t_.tooDeep);
        break;
    }
  }

  static constexpr int notAFile = -2;

  // Marks the job as the one being written and waits for lines of it; true
  // when it is done (and `lines` holds the last of them).
  bool TakeLines(FileJob& job, std::vector<ResultLine>& lines) {
    bool done = job.done.load(std::memory_order_acquire);
    if (!done) {
      // The worker reads `wanted` after it sets `done`: either it sees this
      // and wakes the wait, or the wait sees `done`.
      job.wanted.store(true);
      std::unique_lock lock(mutex_);
      emitCv_.wait(lock, [&] { return !job.lines.empty() || job.done.load(); });
      lines.swap(job.lines);
      totalWaiting_ -= job.waitingBytes;
      job.waitingBytes = 0;
      done = job.done.load();
      if (!done) return false;
    } else {
      lines.swap(job.lines);
      totalWaiting_ -= job.waitingBytes;
      job.waitingBytes = 0;
    }
    // Done: nothing writes to the job any more.
    if (lines.empty())
      lines.swap(job.lastLines);
    else
      std::move(job.lastLines.begin(), job.lastLines.end(), std::back_inserter(lines));
    job.lastLines.clear();
    totalWaiting_ -= job.lastBytes;
    job.lastBytes = 0;
    return true;
  }

  int FindInFile(const Entry& e) {
    FileJob& job = *e.job;
    int matches = 0;
    bool abortedInside = false, done = false;
    std::vector<ResultLine> lines;
    auto write = [&](std::vector<ResultLine>& batch) {
      for (const ResultLine& line : batch) {
        if (AbortedNow()) {
          abortedInside = true;
          return false;
        }
        sink_.Log(line.text);
        matches += line.matches;
      }
      batch.clear();
      return true;
    };
    FileState state = FileState::waiting;
    int binaryMatches = 0;
    bool binary = false, partial = false;
    std::uint64_t resumeAt = 0;
    long long resumeLine = 1;
    for (;;) {
      done = TakeLines(job, lines);
      if (done) {
        // Once the job is done its results no longer change.
        state = job.state;
        binary = job.binary;
        binaryMatches = job.binaryMatches;
        partial = job.partial;
        resumeAt = job.resumeAt;
        resumeLine = job.resumeLine;
      }
      write(lines);
      if (done || abortedInside) break;
    }
    switch (state) {
      case FileState::cannotOpen:
        sink_.Log(FormatText(t_.unableToOpen, {job.Shown()}));
        return -1;
      case FileState::notAFile:
        return notAFile;
      default:
        break;
    }
    if (binary) {
      if (binaryMatches > 0)
        sink_.Log(FormatText(t_.foundBinary, {std::to_string(binaryMatches), Plural(binaryMatches, "es"), job.Shown()}));
      return binaryMatches;
    }
    if (partial && !abortedInside) {
      // The worker left the rest of this file to the writer.
      const int fd = ::open(job.Path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st;
      if (fd >= 0 && ::fstat(fd, &st) == 0) {
        Scan(fd, resumeAt, static_cast<std::uint64_t>(st.st_size), resumeLine, false, false, job, writerMatcher_,
             writerBlock_, limits_.block, owner_.abortNow_,
             [&](std::vector<ResultLine>& batch, std::uint64_t, long long) { return write(batch); });
        if (AbortedNow()) abortedInside = true;
      }
      if (fd >= 0) ::close(fd);
    }
    if (matches > 0)
      sink_.Log(FormatText(t_.found, {std::to_string(matches), Plural(matches, "es"), job.Shown(),
                                      abortedInside ? t_.beforeAborted : std::string()}));
    return matches;
  }

  // ------------------------------------------------------------- replacing

  const OpenDocumentFile* OpenDocumentFor(const std::string& path, const FileJob& job) const {
    for (const OpenDocumentFile& doc : job_.openDocuments) {
      if (doc.path == path) return &doc;
      if (job.state != FileState::waiting && job.state != FileState::cannotOpen && (doc.dev || doc.ino) &&
          doc.dev == job.st.st_dev && doc.ino == job.st.st_ino)
        return &doc;
    }
    return nullptr;
  }

  int ReplaceInFile(const Entry& e) {
    FileJob& job = *e.job;
    std::vector<ResultLine> unused;
    while (!TakeLines(job, unused)) unused.clear();
    job.Shown();
    const FileJob& seen = job;  // the worker is done with it
    const std::string path = seen.Path();

    // An open document is what the user sees and edits: the replacement goes there.
    if (owner_.documents_) {
      if (const OpenDocumentFile* doc = OpenDocumentFor(path, seen)) {
        const int result = ReplaceInDocument(*doc, seen.shown);
        if (result != notOpen) return result;
      }
    }
    switch (seen.state) {
      case FileState::cannotOpen:
        sink_.Log(FormatText(t_.unableToOpen, {seen.shown}));
        return -1;
      case FileState::notAFile:
      case FileState::waiting:
        return notAFile;
      case FileState::searched:
        break;
    }
    if (!seen.hasMatch || AbortedNow()) return 0;
    if (seen.binary) {
      // Rewriting a binary file line by line would corrupt it: report only.
      sink_.Log(FormatText(t_.foundBinary,
                           {std::to_string(seen.binaryMatches), Plural(seen.binaryMatches, "es"), seen.shown}));
      return 0;
    }
    if (e.isLink || seen.isLink) {
      sink_.Log(FormatText(t_.symbolicLink, {seen.shown}));
      return 0;
    }
    // Two ways to one file (a project listing it twice): replace it once.
    if (!replacedFiles_.insert({seen.st.st_dev, seen.st.st_ino}).second) return 0;
    // The rename would give this name a new file and leave the other names
    // with the old text.
    if (seen.st.st_nlink > 1) {
      sink_.Log(FormatText(t_.hardLinked, {seen.shown}));
      return 0;
    }
    return ReplaceOnDisk(path, seen.shown, seen.st);
  }

  int WriteFailed(const std::string& shown, std::string why) {
    if (why.empty()) why = std::strerror(EIO);
    ++totals_.writeFailures;
    sink_.Log(FormatText(t_.unableToWrite, {shown, why}));
    return 0;
  }

  static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  static bool Unchanged(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
  }

  // Streams the file through the replacement into the atomic writer's
  // temporary file: memory stays at a few buffers whatever the file's size.
  int ReplaceOnDisk(const std::string& path, const std::string& shown, const struct stat& seen) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      sink_.Log(FormatText(t_.unableToOpen, {shown}));
      return -1;
    }
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat before;
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || !SameFile(before, seen))
      return WriteFailed(shown, t_.changedMeanwhile);
    sys::AtomicFileWriter writer(path);
    if (!writer.ok()) return WriteFailed(shown, writer.error());
    // The rename hands the name to the temporary file: it must have the
    // file's owner and group already (root may give them; others only
    // their own), or the user's file would change hands.
    struct stat temp;
    if (::stat(writer.tempPath().c_str(), &temp) != 0 || temp.st_uid != before.st_uid ||
        temp.st_gid != before.st_gid) {
      writer.Discard();
      return WriteFailed(shown, t_.ownerNotKept);
    }
    ReplaceStream stream(
        matcher_, c_.contentReplace, [&writer](std::string_view data) { return writer.Write(data); },
        [&](long long line, long long column, std::string_view text) {
          sink_.Log(FormatResultLine(shown, line, column, text));
        });
    if (readBuffer_.size() < limits_.block) readBuffer_.resize(limits_.block);
    for (;;) {
      const ssize_t n = ::read(fd, readBuffer_.data(), readBuffer_.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        const std::string why = std::strerror(errno);
        writer.Discard();
        return WriteFailed(shown, why);
      }
      if (n == 0) break;
      if (!stream.Feed(std::string_view(readBuffer_.data(), static_cast<std::size_t>(n)))) break;
    }
    if (!stream.Finish()) return WriteFailed(shown, writer.error());
    const int count = stream.replacements();
    if (count == 0) {
      writer.Discard();
      return 0;
    }
    // Refuse to overwrite what someone else changed while it was read.
    struct stat after, now;
    if (::fstat(fd, &after) != 0 || !Unchanged(before, after) || ::lstat(path.c_str(), &now) != 0 ||
        !SameFile(before, now)) {
      writer.Discard();
      return WriteFailed(shown, t_.changedMeanwhile);
    }
    if (!writer.Commit()) return WriteFailed(shown, writer.error());
    sink_.Log(FormatText(t_.replaced, {std::to_string(count), Plural(count, "es"), shown, ""}));
    return count;
  }

  static constexpr int notOpen = -3;

  // The replacement in a document open in an editor, made on the editors'
  // thread as one undoable edit; notOpen when the document has gone.
  int ReplaceInDocument(const OpenDocumentFile& doc, const std::string& shown) {
    const bool onDisk = doc.dev || doc.ino;
    if (onDisk && replacedFiles_.count({doc.dev, doc.ino})) return 0;
    bool open = false, changed = false;
    int count = 0;
    std::vector<std::string> lines;
    const std::size_t n = matcher_.size();
    const bool called = CallOnDocumentsThread([&] {
      std::optional<std::string> text = owner_.documents_->OpenDocumentText(doc.path);
      if (!text) return;
      open = true;
      std::vector<TextRange> ranges;
      ReplaceStream stream(
          matcher_, c_.contentReplace, {},
          [&](long long line, long long column, std::string_view lineText) {
            lines.push_back(FormatResultLine(shown, line, column, lineText));
          },
          [&](std::size_t offset) { ranges.push_back({offset, n}); });
      stream.Feed(*text);
      stream.Finish();
      count = stream.replacements();
      changed = ranges.empty() || owner_.documents_->ReplaceInOpenDocument(doc.path, ranges, c_.contentReplace);
    });
    if (!called) return 0;
    if (!open) return notOpen;
    if (onDisk) replacedFiles_.insert({doc.dev, doc.ino});
    if (!changed) {
      ++totals_.writeFailures;
      sink_.Log(FormatText(t_.documentRefused, {shown}));
      return 0;
    }
    for (const std::string& line : lines) sink_.Log(line);
    if (count > 0)
      sink_.Log(FormatText(t_.replaced, {std::to_string(count), Plural(count, "es"), shown, t_.inOpenDocument}));
    return count;
  }

  // Runs `fn` on the documents' thread and waits for it; false when a stop
  // request came first (then `fn` never runs).
  bool CallOnDocumentsThread(const std::function<void()>& fn) {
    QObject* context = owner_.documentsContext_;
    if (!context || QThread::currentThread() == context->thread()) {
      fn();
      return true;
    }
    auto call = std::make_shared<PendingCall>();
    {
      std::lock_guard lock(owner_.callMutex_);
      if (AbortedNow()) return false;
      owner_.call_ = call;
    }
    const std::function<void()>* work = &fn;
    QMetaObject::invokeMethod(
        context,
        [call, work] {
          {
            std::lock_guard lock(call->mutex);
            if (call->cancelled) return;  // the search has stopped waiting: `work` is gone
            call->running = true;
          }
          (*work)();
          {
            std::lock_guard lock(call->mutex);
            call->running = false;
            call->done = true;
          }
          call->cv.notify_all();
        },
        Qt::QueuedConnection);
    bool done;
    {
      std::unique_lock lock(call->mutex);
      call->cv.wait(lock, [&] { return call->done || (call->cancelled && !call->running); });
      done = call->done;
    }
    std::lock_guard lock(owner_.callMutex_);
    owner_.call_.reset();
    return done;
  }

  // -------------------------------------------------------------- workers

  void StartWorkers() {
    int n = owner_.workerCount_;
    if (n == 0) n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, maxWorkers);
    workerCount_ = static_cast<std::size_t>(n);
    // The read blocks of every thread in one mapping, the writer's last.
    blocksSize_ = (workerCount_ + 1) * limits_.block;
    void* blocks = ::mmap(nullptr, blocksSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    blocks_ = blocks == MAP_FAILED ? nullptr : static_cast<char*>(blocks);
    if (blocks_) writerBlock_.Use(blocks_ + workerCount_ * limits_.block, limits_.block);
    // A few start now, the rest as work piles up: a small search is over
    // before more would have started, and each start waits on the others'.
    std::lock_guard lock(queueMutex_);
    for (std::size_t i = 0; i < std::min<std::size_t>(workerCount_, initialWorkers); ++i) StartWorker();
  }

  // With queueMutex_ held.
  void StartWorker() {
    const std::size_t i = workers_.size();
    workers_.emplace_back([this, i] { WorkerMain(i); });
  }

  void StopWorkers() {
    {
      std::lock_guard lock(queueMutex_);
      stopWorkers_ = true;  // no worker starts after this
      queue_.clear();
      listQueue_.clear();
    }
    queueCv_.notify_all();
    for (std::thread& w : workers_) w.join();
    workers_.clear();
  }

  // Hands a folder's files and folders to the workers at once: one lock and
  // a few wake-ups per folder, not per file. Without workers the writer
  // lists and searches each as it gets there.
  void Hand(std::vector<std::shared_ptr<FileJob>>& jobs, std::vector<std::shared_ptr<Folder>>& folders) {
    pendingFiles_.fetch_add(jobs.size());
    if (workerCount_ == 0 || (jobs.empty() && folders.empty())) {
      jobs.clear();
      folders.clear();
      return;
    }
    std::size_t wake;
    {
      std::lock_guard lock(queueMutex_);
      for (auto& job : jobs) queue_.push_back(std::move(job));
      if (!stopWorkers_ && workers_.size() < workerCount_ && queue_.size() > 4 * workers_.size()) StartWorker();
      // Folders are listed in walk order: the writer gets to them in that order.
      for (auto& folder : folders) {
        listQueue_.push_back(std::move(folder));
        std::push_heap(listQueue_.begin(), listQueue_.end(), LaterInWalk);
      }
      // About one worker for every four files: each takes several.
      wake = std::min(static_cast<std::size_t>(idle_), (jobs.size() + 3) / 4 + folders.size());
    }
    jobs.clear();
    folders.clear();
    for (std::size_t i = 0; i < wake; ++i) queueCv_.notify_one();
  }

  static bool LaterInWalk(const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b) {
    return a->order > b->order;
  }

  // Called with the lock held.
  bool CanList() const { return !listQueue_.empty() && pendingFiles_.load() < listingCap; }

  void WorkerMain(std::size_t index) {
    TextMatcher matcher = matcher_;
    ReadBlock block;
    if (blocks_) block.Use(blocks_ + index * limits_.block, limits_.block);
    std::vector<std::shared_ptr<FileJob>> taken;
    for (;;) {
      taken.clear();
      std::shared_ptr<Folder> folder;
      {
        std::unique_lock lock(queueMutex_);
        while (!stopWorkers_ && queue_.empty() && !CanList()) {
          ++idle_;
          queueCv_.wait(lock);
          --idle_;
        }
        if (stopWorkers_) return;
        TakeTask(folder, taken, 16);
      }
      if (folder) {
        if (folder->Claim()) List(*folder);
        continue;
      }
      for (const auto& job : taken) RunJob(*job, matcher, block);
    }
  }

  // The next task, with queueMutex_ held: a folder to list while few files
  // wait (enough to keep everyone busy, and no more, for the files the
  // writer gets to first are waiting), else up to `most` files (a few at a
  // time while many wait: fewer turns at the lock).
  template <typename Jobs>
  bool TakeTask(std::shared_ptr<Folder>& folder, Jobs& jobs, std::size_t most) {
    if (CanList() && queue_.size() < 4 * workerCount_) {
      std::pop_heap(listQueue_.begin(), listQueue_.end(), LaterInWalk);
      folder = std::move(listQueue_.back());
      listQueue_.pop_back();
      return true;
    }
    if (queue_.empty()) return false;
    const std::size_t n = std::clamp<std::size_t>(queue_.size() / (workerCount_ + 1), 1, most);
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (std::is_same_v<Jobs, std::shared_ptr<FileJob>>)
        jobs = std::move(queue_.front());
      else
        jobs.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    return true;
  }

  void RunJob(FileJob& job, TextMatcher& matcher, ReadBlock& block) {
    if (job.claimed.exchange(true)) return;  // the writer got there first
    // After a stop request only the file being written is still wanted.
    if (Aborted() && !job.wanted.load())
      Finish(job, FileState::waiting);
    else
      Search(job, matcher, block);
  }

  struct ScanEnd;
  // Adds `lines` to the job; `last` ends it (with what the scan found, when given).
  void Publish(FileJob& job, std::vector<ResultLine>& lines, bool last, FileState state = FileState::searched,
               const ScanEnd* end = nullptr) {
    std::size_t bytes = 0;
    for (const ResultLine& l : lines) bytes += l.text.size();
    if (end) {
      job.binary = end->binary;
      job.binaryMatches = end->binaryMatches;
      job.hasMatch = end->hasMatch;
    }
    if (last && !job.wanted.load()) {
      // Not being written: the results go with `done`, without the lock.
      job.lastLines = std::move(lines);
      lines.clear();
      job.lastBytes = bytes;
      totalWaiting_ += bytes;
      job.state = state;
      job.done.store(true);
      if (job.wanted.load()) {
        std::lock_guard lock(mutex_);
        emitCv_.notify_all();
      }
      return;
    }
    std::lock_guard lock(mutex_);
    if (job.lines.empty())
      job.lines.swap(lines);
    else
      std::move(lines.begin(), lines.end(), std::back_inserter(job.lines));
    lines.clear();
    job.waitingBytes += bytes;
    totalWaiting_ += bytes;
    if (last) {
      job.state = state;
      job.done.store(true);
    }
    if (job.wanted.load()) emitCv_.notify_all();
  }

  void Finish(FileJob& job, FileState state) {
    std::vector<ResultLine> none;
    Publish(job, none, true, state);
  }

  // What a scan of a file found, apart from its result lines.
  struct ScanEnd {
    bool failed = false;
    bool binary = false;
    int binaryMatches = 0;
    bool hasMatch = false;  // prescan: the text is there
    bool stopped = false;   // the lines' taker stopped the scan
  };
  // Takes a block's result lines with the offset and line number the scan
  // goes on from; false stops the scan there.
  using TakeResultLines = std::function<bool(std::vector<ResultLine>& lines, std::uint64_t next, long long nextLine)>;

  // Reads the file from `offset` (the start of line `lineNo`) block by
  // block, so that a huge file costs a block of memory, not its size; only
  // whole lines are searched. `size` is what fstat said (a short read that
  // reaches it is the end, without a read for the 0).
  static ScanEnd Scan(int fd, std::uint64_t offset, std::uint64_t size, long long lineNo, bool detectBinary,
                      bool prescan, FileJob& job, TextMatcher& matcher, ReadBlock& block,
                      std::size_t blockSize, const std::atomic<bool>& abortNow, const TakeResultLines& take) {
    ScanEnd end;
    std::vector<ResultLine> out;
    std::size_t len = 0;
    std::uint64_t read = offset;  // file offset just past what is in the block
    bool first = detectBinary, eof = false;
    const std::size_t keep = matcher.size() > 0 ? matcher.size() - 1 : 0;
    block.Grow(blockSize);
    while (!eof && !abortNow.load(std::memory_order_relaxed)) {
      if (len == block.size()) block.Grow(block.size() * 2, len);  // a line longer than the buffer
      const std::size_t want = block.size() - len;
      ssize_t n;
      do n = ::pread(fd, block.data() + len, want, static_cast<off_t>(read));
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        end.failed = true;
        break;
      }
      len += static_cast<std::size_t>(n);
      read += static_cast<std::uint64_t>(n);
      eof = n == 0 || (static_cast<std::size_t>(n) < want && read >= size);
      const std::string_view buf(block.data(), len);
      if (first) {
        // Like grep: a NUL byte in the first block makes the file binary.
        end.binary = std::memchr(buf.data(), 0, std::min<std::size_t>(buf.size(), binaryProbe)) != nullptr;
        first = false;
      }
      std::size_t usable;
      matcher.Prepare(buf);
      if (end.binary) {
        // Lines mean nothing here, only the count; the tail that could
        // begin a match is kept for the next block.
        usable = eof ? buf.size() : (buf.size() > keep ? buf.size() - keep : 0);
        std::size_t next = usable;
        for (std::size_t pos = matcher.Find(0); pos != std::string_view::npos && pos < usable;
             pos = matcher.Find(pos + matcher.size())) {
          ++end.binaryMatches;
          next = std::max(next, pos + matcher.size());
        }
        usable = std::min(next, buf.size());
      } else {
        if (eof) {
          usable = buf.size();
        } else {
          const void* nl = memrchr(buf.data(), '\n', buf.size());
          if (!nl) continue;  // no whole line yet: read on
          usable = static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data()) + 1;
        }
        if (prescan) {
          if (matcher.Find(0, usable) != std::string_view::npos) {
            end.hasMatch = true;
            break;
          }
        } else {
          SearchLines(matcher, buf.substr(0, usable), job, lineNo, out, !eof);
          if (!out.empty() && !take(out, read - (len - usable), lineNo)) {
            end.stopped = true;
            break;
          }
        }
      }
      std::memmove(block.data(), block.data() + usable, len - usable);
      len -= usable;
    }
    end.hasMatch = end.hasMatch || end.binaryMatches > 0;
    return end;
  }

  // A worker's search of one file. A file whose result lines pile up while
  // earlier files are still being written is left to the writer from where
  // it was (the worker never waits, and memory stays bounded).
  void Search(FileJob& job, TextMatcher& matcher, ReadBlock& block) {
    if (job.notRegular) return Finish(job, FileState::notAFile);
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const FolderHandle* folder = job.dir ? job.dir->handle.get() : nullptr;
    int fd = folder ? ::openat(folder->fd(), job.name.c_str(), flags)
                    : ::open(job.Path().c_str(), flags | (job.detectLink ? O_NOFOLLOW : 0));
    if (fd < 0 && job.detectLink && errno == ELOOP) {
      job.isLink = true;
      fd = ::open(job.Path().c_str(), flags);
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      return Finish(job, FileState::cannotOpen);
    }
    job.st = st;
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return Finish(job, FileState::notAFile);
    }
    // Lines wait here until the writer wants them or they grow large.
    std::vector<ResultLine> kept;
    std::size_t keptBytes = 0;
    const ScanEnd end = Scan(
        fd, 0, static_cast<std::uint64_t>(st.st_size), 1, true, job.prescan, job, matcher, block, limits_.block,
        owner_.abortNow_, [&](std::vector<ResultLine>& found, std::uint64_t next, long long nextLine) {
          for (ResultLine& l : found) {
            keptBytes += l.text.size();
            kept.push_back(std::move(l));
          }
          found.clear();
          if (!job.wanted.load(std::memory_order_relaxed) && keptBytes < limits_.jobOutput &&
              totalWaiting_.load(std::memory_order_relaxed) + keptBytes < limits_.totalOutput)
            return true;
          std::vector<ResultLine>& lines = kept;
          keptBytes = 0;
          bool more;
          {
            std::lock_guard lock(mutex_);
            more = job.wanted || (job.waitingBytes < limits_.jobOutput && totalWaiting_ < limits_.totalOutput);
            if (!more) {
              job.resumeAt = next;
              job.resumeLine = nextLine;
              job.partial = true;
            }
          }
          Publish(job, lines, false);
          return more;
        });
    ::close(fd);
    // What was found before a failed read is still written, then the failure.
    if (end.failed) return Publish(job, kept, true, FileState::cannotOpen);
    Publish(job, kept, true, FileState::searched, &end);
  }

  // Finds the result lines of whole lines (`buf` ends at a line end or the
  // file's end); `lineNo` is the number of its first line and comes back as
  // that of the line after it, when `countRest` (at the file's end the lines
  // after the last match need no counting).
  static void SearchLines(const TextMatcher& matcher, std::string_view buf, FileJob& job, long long& lineNo,
                          std::vector<ResultLine>& out, bool countRest) {
    std::size_t counted = 0;  // lines are counted up to here
    std::size_t pos = matcher.Find(0, buf.size());
    while (pos != std::string_view::npos) {
      const void* before = memrchr(buf.data() + counted, '\n', pos - counted);
      const std::size_t lineStart =
          before ? static_cast<std::size_t>(static_cast<const char*>(before) - buf.data()) + 1 : counted;
      lineNo += static_cast<long long>(CountLineBreaks(buf.data() + counted, lineStart - counted));
      const void* nl = std::memchr(buf.data() + pos, '\n', buf.size() - pos);
      const std::size_t lineEnd = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data()) : buf.size();
      int inLine = 0;
      for (std::size_t p = pos; p != std::string_view::npos; p = matcher.Find(p + matcher.size(), lineEnd)) ++inLine;
      const long long column = 1 + CountCharacters(buf.substr(lineStart, pos - lineStart));
      out.push_back({FormatResultLine(job.Shown(), lineNo, column, LineText(buf, lineStart, lineEnd)), inLine});
      if (lineEnd >= buf.size()) return;
      counted = lineEnd + 1;
      ++lineNo;
      pos = matcher.Find(counted, buf.size());
    }
    if (countRest) lineNo += static_cast<long long>(CountLineBreaks(buf.data() + counted, buf.size() - counted));
  }

  // -------------------------------------------------------------- summary

  void WriteSummary() {
    const std::string& state = totals_.aborted ? t_.aborted : t_.completed;
    if (c_.contentCriteria.empty()) {
      totals_.matchTotal = nameMatches_;
      totals_.filesWithMatches = nameMatchedFiles_;
    }
    if (totals_.filesSearched == 0) {
      sink_.Log(FormatText(t_.noFile, {state}));
    } else if (!c_.contentCriteria.empty() && totals_.matchTotal > 0) {
      sink_.Log(FormatText(t_.contentTotal,
                           {state, c_.replaceMode ? t_.replacedWord : t_.foundWord, std::to_string(totals_.matchTotal),
                            Plural(totals_.matchTotal, "es"), std::to_string(totals_.filesWithMatches),
                            std::to_string(totals_.filesSearched), Plural(totals_.filesSearched, "s")}));
    } else if (c_.contentCriteria.empty() && !c_.nameCriteria.empty() && nameMatches_ > 0) {
      sink_.Log(FormatText(t_.nameTotal, {state, std::to_string(nameMatches_), Plural(nameMatches_, "es"),
                                          std::to_string(totals_.filesSearched), Plural(totals_.filesSearched, "s")}));
    } else {
      sink_.Log(FormatText(t_.noMatch, {state, std::to_string(totals_.filesSearched)}));
    }
  }

  SearchThread& owner_;
  StatusLogSink& sink_;
  const SearchJob& job_;
  const SearchCriteria& c_;
  const FindLogTexts& t_;
  const Limits limits_;
  TextMatcher matcher_;
  SearchTotals totals_;
  int nameMatches_ = 0;
  int nameMatchedFiles_ = 0;
  int progressCount_ = 0;
  std::chrono::steady_clock::time_point lastProgress_{};
  std::vector<char> readBuffer_;
  ReadBlock writerBlock_;
  std::set<std::pair<dev_t, ino_t>> replacedFiles_;

  TextMatcher writerMatcher_ = matcher_;  // files the writer searches itself
  char* blocks_ = nullptr;  // every thread's read block
  std::size_t blocksSize_ = 0;

  // The work to take: guarded by queueMutex_. What is handed over (lines
  // of the file being written, or piling up; a folder the writer waits
  // for): guarded by mutex_. Apart, so that taking work never waits on the
  // writing.
  std::mutex queueMutex_;
  std::condition_variable queueCv_;   // a job or a folder to take, or the end
  std::mutex mutex_;
  std::condition_variable emitCv_;    // lines of the job being written
  std::condition_variable listedCv_;  // the folder the writer waits for is listed
  std::deque<std::shared_ptr<FileJob>> queue_;
  std::vector<std::shared_ptr<Folder>> listQueue_;  // a heap, the first in walk order on top
  int idle_ = 0;
  std::atomic<std::size_t> pendingFiles_{0};  // handed to the workers, not yet written
  std::atomic<std::size_t> totalWaiting_{0};
  bool stopWorkers_ = false;
  std::size_t workerCount_ = 0;  // set before they start
  std::vector<std::thread> workers_;
};

// ------------------------------------------------------------------ thread

SearchThread::SearchThread(StatusLogSink& sink) : sink_(sink) {}

SearchThread::~SearchThread() { StopAndWait(); }

void SearchThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void SearchThread::Start(SearchJob job) {
  StopAndWait();
  abort_ = false;
  abortNow_ = false;
  active_ = true;
  thread_ = std::thread([this, job = std::move(job)] {
    const SearchTotals totals = Walker(*this, job).Run();
    {
      std::lock_guard lock(totalsMutex_);
      lastTotals_ = totals;
    }
    active_ = false;
  });
}

SearchTotals SearchThread::Run(const SearchJob& job) {
  StopAndWait();
  abort_ = false;
  abortNow_ = false;
  active_ = true;
  const SearchTotals totals = Walker(*this, job).Run();
  {
    std::lock_guard lock(totalsMutex_);
    lastTotals_ = totals;
  }
  active_ = false;
  return totals;
}

bool SearchThread::Abort() {
  const bool previous = abort_.exchange(true);
  if (previous) {
    abortNow_ = true;
    CancelCall();
  }
  return previous;
}

void SearchThread::CancelCall() {
  std::lock_guard lock(callMutex_);
  if (!call_) return;
  {
    std::lock_guard callLock(call_->mutex);
    call_->cancelled = true;
  }
  call_->cv.notify_all();
}

void SearchThread::StopAndWait() {
  if (thread_.joinable()) {
    abort_ = true;
    abortNow_ = true;
    CancelCall();
  }
  Join();
}

bool SearchThread::Wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (active_.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Join();
  return true;
}

SearchTotals SearchThread::lastTotals() const {
  std::lock_guard lock(totalsMutex_);
  return lastTotals_;
}

}  // namespace vide
