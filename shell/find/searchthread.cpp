#include "shell/find/searchthread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <set>

#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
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

void WalkNode(const ProjectNode& node, int level, bool subDirs, const std::string& projectDir,
              const std::string& prefix, std::vector<SearchItem>& items, bool& tooDeep) {
  for (const auto& childPtr : node.files) {
    if (tooDeep) return;
    const ProjectNode& child = *childPtr;
    if (child.type == NodeTypes::resources || child.kind == ProjectNodeType::resources) continue;
    if (child.type == NodeTypes::file) {
      SearchItem item;
      item.kind = SearchItem::Kind::file;
      item.name = child.name;
      item.fullPath = child.GetFullFilePath(true, true);
      item.shownPath = prefix + sys::MakePathRelative(item.fullPath, projectDir);
      items.push_back(std::move(item));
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
        WalkNode(child, level + 1, subDirs, projectDir, prefix, items, tooDeep);
      }
    }
  }
}

}  // namespace

void AppendProjectWalk(const Project& project, const ProjectNode* start, bool subDirs, bool prefix,
                       std::vector<SearchItem>& items) {
  const std::string projectDir = project.topNode().path();
  const std::string pre = prefix ? "(" + project.name() + ")" : std::string();
  bool tooDeep = false;
  const ProjectNode& from = start ? *start : project.topNode();
  if (from.type == NodeTypes::file) {
    // A start at a file searches that file alone.
    SearchItem item;
    item.name = from.name;
    item.fullPath = from.GetFullFilePath(true, true);
    item.shownPath = pre + sys::MakePathRelative(item.fullPath, projectDir);
    items.push_back(std::move(item));
    return;
  }
  WalkNode(from, 0, subDirs, projectDir, pre, items, tooDeep);
}

// ------------------------------------------------------------------- walker

namespace {

std::string Plural(int n, const char* suffix) { return n == 1 ? std::string() : std::string(suffix); }

// Reads the whole of a regular file. O_NONBLOCK so that a FIFO in the tree
// cannot hang the search; anything that is not a regular file is refused.
enum class ReadResult { ok, cannotOpen, notRegular };
ReadResult ReadRegularFile(const std::string& path, std::string& buffer, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ReadResult::cannotOpen;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadResult::cannotOpen;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::notRegular;
  }
  buffer.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size()) buffer.resize(buffer.size() + 65536);  // the file grew meanwhile
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadResult::cannotOpen;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  buffer.resize(got);
  ::close(fd);
  return ReadResult::ok;
}

}  // namespace

class SearchThread::Walker {
 public:
  Walker(SearchThread& owner, const SearchJob& job)
      : owner_(owner),
        sink_(owner.sink_),
        job_(job),
        c_(job.criteria),
        t_(job.texts),
        matcher_(c_.contentCriteria, c_.contentMatchCase, c_.contentWholeWord) {}

  SearchTotals Run() {
    WriteHeader();
    if (c_.mode == FindInFilesMode::directory)
      WalkDirectory();
    else
      WalkItems();
    totals_.aborted = owner_.abort_.load();
    WriteSummary();
    return totals_;
  }

 private:
  bool Aborted() const { return owner_.abort_.load(std::memory_order_relaxed); }
  bool AbortedNow() const { return owner_.abortNow_.load(std::memory_order_relaxed); }

  void Progress(std::string text) {
    if (++progressCount_ < owner_.progressEvery_) return;
    progressCount_ = 0;
    sink_.Tell(text);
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

  void Folder(std::string_view name, const std::string& shown) {
    if (NameMatch(name)) {
      ++nameMatches_;
      sink_.Log(ShownPathText(shown) + "\n");
    }
    Progress(FormatText(t_.progressFolder, {ShownPathText(shown)}));
  }

  // `isLink`: the entry itself is a symbolic link (to a file).
  void File(std::string_view name, const std::string& fullPath, const std::string& shown, bool isLink) {
    if (!c_.filter.Admits(name)) return;
    const bool nameGiven = !c_.nameCriteria.empty();
    const bool nameMatch = NameMatch(name);
    if (nameGiven && !nameMatch) {
      ++totals_.filesSearched;
      return;
    }
    if (c_.contentCriteria.empty()) {
      ++totals_.filesSearched;
      ++nameMatches_;
      ++nameMatchedFiles_;
      sink_.Log(ShownPathText(shown) + "\n");
      return;
    }
    Progress(FormatText(t_.progressFile, {ShownPathText(shown), c_.contentCriteria}));
    const int result = c_.replaceMode ? ReplaceInFile(fullPath, shown, isLink) : FindInFile(fullPath, shown);
    if (result == notAFile) return;
    ++totals_.filesSearched;
    if (result > 0) {
      totals_.matchTotal += result;
      ++totals_.filesWithMatches;
    }
  }

  static constexpr int notAFile = -2;
  static constexpr std::size_t blockSize = 4u << 20;
  static constexpr std::size_t binaryProbe = 64u << 10;

  // Lines are the text between '\n's; a '\r' before the '\n' is not shown.
  static std::string_view LineText(std::string_view buf, std::size_t start, std::size_t end) {
    if (end > start && buf[end - 1] == '\r') --end;
    return buf.substr(start, end - start);
  }

  // Reads the file block by block, so that a huge file costs a block of
  // memory, not its size; only whole lines are searched.
  int FindInFile(const std::string& path, const std::string& shown) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      sink_.Log(FormatText(t_.unableToOpen, {ShownPathText(shown)}));
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return notAFile;
    }
    // A buffer kept from file to file: no clearing or zero-filling per file.
    if (block_.size() < blockSize) block_.resize(blockSize);
    std::size_t len = 0;
    int matches = 0;
    long long lineNo = 1;
    bool first = true, binary = false, eof = false, abortedInside = false, failed = false;
    const std::size_t keep = matcher_.size() > 0 ? matcher_.size() - 1 : 0;
    while (!eof && !abortedInside) {
      if (len == block_.size()) block_.resize(block_.size() * 2);  // a line longer than the buffer
      ssize_t n;
      do n = ::read(fd, block_.data() + len, block_.size() - len);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        failed = true;
        break;
      }
      len += static_cast<std::size_t>(n);
      eof = n == 0;
      const std::string_view buf(block_.data(), len);
      if (first) {
        // Like grep: a NUL byte in the first block makes the file binary.
        binary = std::memchr(buf.data(), 0, std::min<std::size_t>(buf.size(), binaryProbe)) != nullptr;
        first = false;
      }
      std::size_t usable;
      if (binary) {
        // Lines mean nothing here, only the count; the tail that could
        // begin a match is kept for the next block.
        usable = eof ? buf.size() : (buf.size() > keep ? buf.size() - keep : 0);
        matcher_.Prepare(buf);
        std::size_t next = usable;
        for (std::size_t pos = matcher_.Find(0); pos != std::string_view::npos && pos < usable;
             pos = matcher_.Find(pos + matcher_.size())) {
          ++matches;
          next = std::max(next, pos + matcher_.size());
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
        abortedInside = SearchLines(buf.substr(0, usable), shown, lineNo, matches);
      }
      std::memmove(block_.data(), block_.data() + usable, len - usable);
      len -= usable;
    }
    ::close(fd);
    if (failed) {
      sink_.Log(FormatText(t_.unableToOpen, {ShownPathText(shown)}));
      return -1;
    }
    if (matches > 0) {
      if (binary)
        sink_.Log(FormatText(t_.foundBinary, {std::to_string(matches), Plural(matches, "es"), ShownPathText(shown)}));
      else
        sink_.Log(FormatText(t_.found, {std::to_string(matches), Plural(matches, "es"), ShownPathText(shown),
                                        abortedInside ? t_.beforeAborted : std::string()}));
    }
    return matches;
  }

  // Searches whole lines (`text` ends at a line end or the file's end);
  // `lineNo` is the number of its first line and comes back as that of the
  // line after it. True when a stop-at-once request came.
  bool SearchLines(std::string_view buf, const std::string& shown, long long& lineNo, int& matches) {
    matcher_.Prepare(buf);
    std::size_t counted = 0;  // lines are counted up to here
    std::size_t pos = matcher_.Find(0);
    while (pos != std::string_view::npos) {
      if (AbortedNow()) return true;
      for (const char* p; (p = static_cast<const char*>(std::memchr(buf.data() + counted, '\n', pos - counted)));) {
        ++lineNo;
        counted = static_cast<std::size_t>(p - buf.data()) + 1;
      }
      const std::size_t lineStart = counted;
      const void* nl = std::memchr(buf.data() + pos, '\n', buf.size() - pos);
      const std::size_t lineEnd = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data()) : buf.size();
      int inLine = 0;
      // Columns count characters, as the editor does: UTF-8 continuation bytes are not counted.
      long long column = 1;
      for (std::size_t i = lineStart; i < pos; ++i) column += (static_cast<unsigned char>(buf[i]) & 0xC0) != 0x80;
      for (std::size_t p = pos; p != std::string_view::npos; p = matcher_.Find(p + matcher_.size(), lineEnd)) ++inLine;
      matches += inLine;
      sink_.Log(FormatResultLine(shown, lineNo, column, LineText(buf, lineStart, lineEnd)));
      if (lineEnd >= buf.size()) {
        counted = buf.size();
        break;
      }
      counted = lineEnd + 1;
      ++lineNo;
      pos = matcher_.Find(counted);
    }
    // The lines after the last match.
    for (const char* p; counted < buf.size() &&
                        (p = static_cast<const char*>(std::memchr(buf.data() + counted, '\n', buf.size() - counted)));) {
      ++lineNo;
      counted = static_cast<std::size_t>(p - buf.data()) + 1;
    }
    return false;
  }

  int ReplaceInFile(const std::string& path, const std::string& shown, bool isLink) {
    struct stat st;
    switch (ReadRegularFile(path, buffer_, st)) {
      case ReadResult::cannotOpen:
        sink_.Log(FormatText(t_.unableToOpen, {ShownPathText(shown)}));
        return -1;
      case ReadResult::notRegular:
        return notAFile;
      case ReadResult::ok:
        break;
    }
    const std::string_view buf = buffer_;
    matcher_.Prepare(buf);
    std::size_t pos = matcher_.Find(0);
    if (pos == std::string_view::npos || AbortedNow()) return 0;
    if (std::memchr(buf.data(), 0, buf.size())) {
      // Rewriting a binary file line by line would corrupt it: report only.
      int count = 0;
      for (; pos != std::string_view::npos; pos = matcher_.Find(pos + matcher_.size())) ++count;
      sink_.Log(FormatText(t_.foundBinary, {std::to_string(count), Plural(count, "es"), ShownPathText(shown)}));
      return 0;
    }
    if (isLink) {
      sink_.Log(FormatText(t_.symbolicLink, {ShownPathText(shown)}));
      return 0;
    }
    // Two ways to one file (a project listing it twice): replace it once.
    if (!replacedFiles_.insert({st.st_dev, st.st_ino}).second) return 0;

    // The new text, with where each replacement starts in it. The original
    // text alone is searched, so a replacement holding the searched text is
    // never replaced again.
    std::string edited;
    edited.reserve(buf.size() + 64);
    std::vector<std::size_t> hits;
    std::size_t copied = 0;
    for (; pos != std::string_view::npos; pos = matcher_.Find(pos + matcher_.size())) {
      edited.append(buf.substr(copied, pos - copied));
      hits.push_back(edited.size());
      edited += c_.contentReplace;
      copied = pos + matcher_.size();
    }
    edited.append(buf.substr(copied));

    // Each replacement is logged with its line of the rewritten file.
    const std::string_view text = edited;
    long long lineNo = 1;
    std::size_t counted = 0;
    for (std::size_t h : hits) {
      for (const char* p; (p = static_cast<const char*>(std::memchr(text.data() + counted, '\n', h - counted)));) {
        ++lineNo;
        counted = static_cast<std::size_t>(p - text.data()) + 1;
      }
      const void* nl = std::memchr(text.data() + h, '\n', text.size() - h);
      const std::size_t lineEnd = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
      sink_.Log(FormatResultLine(shown, lineNo, 0, LineText(text, counted, lineEnd)));
    }

    const int count = static_cast<int>(hits.size());
    std::string why;
    // Refuse to overwrite what someone else changed since it was read.
    const auto now = sys::FileGetStats(path);
    if (!now || now->size != static_cast<std::uint64_t>(st.st_size) ||
        now->modifiedNs != static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec) {
      why = t_.changedMeanwhile;
    } else if (!sys::AtomicWriteFile(path, text, &why)) {
      if (why.empty()) why = std::strerror(errno);
    } else {
      sink_.Log(FormatText(t_.replaced, {std::to_string(count), Plural(count, "es"), ShownPathText(shown), ""}));
      return count;
    }
    ++totals_.writeFailures;
    sink_.Log(FormatText(t_.unableToWrite, {ShownPathText(shown), why}));
    return 0;
  }

  void WalkDirectory() {
    struct Frame {
      std::string path;  // relative to dir ("" for dir itself)
      std::unique_ptr<sys::FileListing> listing;
    };
    std::vector<Frame> stack;
    stack.push_back({"", std::make_unique<sys::FileListing>(c_.dir)});
    while (!stack.empty() && !Aborted()) {
      Frame& top = stack.back();
      if (!top.listing->Find()) {
        stack.pop_back();
        continue;
      }
      const std::string& name = top.listing->name();
      const std::string fullPath = top.listing->path();
      const std::string shown = top.path.empty() ? name : top.path + "/" + name;
      const sys::FileStats& stats = top.listing->stats();
      unsigned attribs = stats.attribs;
      const bool isLink = attribs & sys::isSymbolicLink;
      if (isLink) attribs = sys::FileExists(fullPath) | sys::isSymbolicLink;  // what the link points to
      if (attribs & sys::isDirectory) {
        Folder(name, shown);
        // A linked folder is never entered: it may lead out of the tree or round in a loop.
        if (c_.subDirs && !isLink && name != ".git") {
          if (stack.size() >= maxDirFrames) {
            owner_.abort_.store(true);
            stack.clear();
            sink_.Log(t_.tooDeep);
            break;
          }
          stack.push_back({shown, std::make_unique<sys::FileListing>(fullPath)});
        }
      } else if (attribs & sys::isFile) {
        struct stat target;
        // A dangling link or a link to a device or FIFO is no file to search.
        if (isLink && (::stat(fullPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode))) continue;
        File(name, fullPath, shown, isLink);
      }
    }
  }

  void WalkItems() {
    for (const SearchItem& item : job_.items) {
      if (Aborted()) break;
      switch (item.kind) {
        case SearchItem::Kind::folder:
          Folder(item.name, item.shownPath);
          break;
        case SearchItem::Kind::file: {
          const unsigned attribs = sys::FileExists(item.fullPath);
          const bool isLink = attribs & sys::isSymbolicLink;
          File(item.name, item.fullPath, item.shownPath, isLink);
          break;
        }
        case SearchItem::Kind::tooDeep:
          owner_.abort_.store(true);
          sink_.Log(t_.tooDeep);
          break;
      }
    }
  }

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
  TextMatcher matcher_;
  SearchTotals totals_;
  int nameMatches_ = 0;
  int nameMatchedFiles_ = 0;
  int progressCount_ = 0;
  std::string buffer_;
  std::vector<char> block_;
  std::set<std::pair<dev_t, ino_t>> replacedFiles_;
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
  if (previous) abortNow_ = true;
  return previous;
}

void SearchThread::StopAndWait() {
  if (thread_.joinable()) {
    abort_ = true;
    abortNow_ = true;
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
