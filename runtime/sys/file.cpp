/*
 * Wraps the POSIX file calls for attributes, whole-file reads, copies, deletion, folder creation
 * and folder listings. StatPath supplies the attributes that FileExists, FileGetStats and
 * FileListing report. Size-limited reading opens with OpenRegularFile, which judges the open
 * descriptor, and continues in ReadRegularFile, which counts the bytes again as they arrive. A
 * FileListing reads and sorts its folder in the constructor; Find then steps through the stored
 * entries, and the accessors show the current one.
 */
#include "runtime/sys/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/sys/atomicfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"

namespace vardo::sys {

namespace {

// The system calls need a terminating zero, which a view does not promise.
std::string Str(std::string_view s) { return std::string(s); }

// Everything that is not a folder counts as a file here, devices and FIFOs included. Read-only
// means that no write bit is set for anyone (0444, but not 0644); it does not tell whether this
// process may write.
FileStats StatsFrom(const struct stat& st, std::string_view name) {
  FileStats s;
  if (S_ISDIR(st.st_mode))
    s.attribs |= isDirectory;
  else
    s.attribs |= isFile;
  if ((st.st_mode & 0222) == 0) s.attribs |= isReadOnly;
  if (!name.empty() && name.front() == '.') s.attribs |= isHidden;
  s.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  s.modified = st.st_mtim.tv_sec;
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.mode = st.st_mode & 07777;
  return s;
}

// lstat comes first because only it can tell that the entry is a link; stat then describes the
// target. Size, time and mode are the target's, while the hidden flag comes from the link's own
// name.
std::optional<FileStats> StatPath(const std::string& p, bool followLinks) {
  struct stat lst;
  if (lstat(p.c_str(), &lst) != 0) return std::nullopt;
  std::string name = GetLastDirectory(p);
  if (!S_ISLNK(lst.st_mode)) {
    FileStats s = StatsFrom(lst, name);
    if (p == "/") s.attribs |= isDrive;
    return s;
  }
  struct stat st;
  if (stat(p.c_str(), &st) != 0) {
    // Dangling link: still an entry that can be removed.
    FileStats s = StatsFrom(lst, name);
    // Assigned, not added: the hidden and read-only flags are dropped, while size and time remain
    // those of the link itself.
    s.attribs = isFile | isSymbolicLink;
    return s;
  }
  FileStats s = StatsFrom(st, name);
  // Without followLinks a link to a folder is reported as a file, so a caller that descends by
  // isDirectory does not enter it.
  if (!followLinks && (s.attribs & isDirectory)) s.attribs = (s.attribs & ~isDirectory) | isFile;
  s.attribs |= isSymbolicLink;
  return s;
}

// Yields lower-case extensions without dots: "*.CPP; .h" gives "cpp" and "h". An empty result
// means no filter.
std::vector<std::string> ParseExtensions(std::string_view filter) {
  std::vector<std::string> result;
  std::string current;
  auto flush = [&] {
    while (!current.empty() && current.front() == '.') current.erase(current.begin());
    if (current.starts_with("*.")) current.erase(0, 2);
    if (!current.empty()) result.push_back(current);
    current.clear();
  };
  for (char c : filter) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t')
      flush();
    else
      current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  flush();
  // flush has already cut "*.*" down to "*", so either spelling ends up here as "match
  // everything".
  if (result.size() == 1 && (result[0] == "*" || result[0] == "*.*")) result.clear();
  return result;
}

// Empties the folder but leaves the folder itself to the caller. Names are resolved against the
// open descriptor of their parent, and O_NOFOLLOW refuses a link, so the walk stays inside the
// tree. After a failure it goes on with the remaining entries and returns false at the end.
bool RemoveTreeAt(int parentFd, const char* name) {
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // From here the stream owns fd: closedir closes it, and a separate close is right only when
  // fdopendir failed.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // The contents must go first, as AT_REMOVEDIR removes only empty folders.
      if (!RemoveTreeAt(fd, e->d_name) || unlinkat(fd, e->d_name, AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(fd, e->d_name, 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

unsigned FileExists(std::string_view path) {
  if (path.empty()) return 0;
  // A dangling link counts as existing, since StatPath reports it too.
  auto s = StatPath(Str(path), true);
  return s ? s->attribs : 0;
}

std::optional<FileStats> FileGetStats(std::string_view path) {
  if (path.empty()) return std::nullopt;
  return StatPath(Str(path), true);
}

std::uint64_t FileGetSize(std::string_view path) {
  auto s = FileGetStats(path);
  return s ? s->size : 0;
}

std::optional<std::string> FileReadAll(std::string_view path) {
  int fd = open(Str(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  while (true) {
    // Opening a folder for reading succeeds, but read then fails, so a folder gives nullopt and
    // not empty text.
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

std::string FileRefusalText(FileRefusal refusal, std::uint64_t sizeLimit) {
  switch (refusal) {
    case FileRefusal::none: return {};
    case FileRefusal::notRegular: return GetTranslatedString("not a regular file");
    case FileRefusal::tooLarge: break;
  }
  // Whole multiples are shown in MiB: 2097152 gives "2 MiB", while 1500000 stays "1500000 bytes".
  const bool mebibytes = sizeLimit >= (1u << 20) && sizeLimit % (1u << 20) == 0;
  return GetTranslatedString("larger than ") +
         (mebibytes ? std::to_string(sizeLimit >> 20) + " MiB" : std::to_string(sizeLimit) + " bytes");
}

// Returns a descriptor that the caller must close, or -1. With -1, a refusal of `none` means that
// a system call failed and errno holds the reason. A file of exactly `sizeLimit` bytes is
// accepted.
int OpenRegularFile(std::string_view path, std::uint64_t sizeLimit, FileRefusal* refusal) {
  FileRefusal ignored;
  FileRefusal& why = refusal ? *refusal : ignored;
  why = FileRefusal::none;
  const std::string p = Str(path);
  // A look first, so that a device is never even opened; then the open never
  // waits (a FIFO's would) and the descriptor's own kind decides, in case the
  // name was replaced in between.
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return -1;
  if (S_ISREG(st.st_mode)) {
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0) {
      // close may overwrite errno, which the caller reads.
      const int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= sizeLimit) {
      // O_NONBLOCK was wanted only for the open; later reads should behave normally.
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return fd;
    }
    close(fd);
  }
  // `st` holds the latest look: fstat's result if the file was opened, else that of the first
  // stat.
  why = S_ISREG(st.st_mode) ? FileRefusal::tooLarge : FileRefusal::notRegular;
  return -1;
}

// Counts while reading because a file can grow after the size check, or report size 0 as many
// under /proc do. Up to one buffer beyond the limit may be held before the refusal. The descriptor
// stays open for the caller to close.
std::optional<std::string> ReadRegularFile(int fd, std::uint64_t sizeLimit, FileRefusal* refusal) {
  if (refusal) *refusal = FileRefusal::none;
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > sizeLimit) {
      if (refusal) *refusal = FileRefusal::tooLarge;
      return std::nullopt;
    }
  }
  return data;
}

std::optional<std::string> ReadRegularFile(std::string_view path, std::uint64_t sizeLimit, std::string* error,
                                           FileRefusal* refusal) {
  FileRefusal ignored;
  FileRefusal& why = refusal ? *refusal : ignored;
  const int fd = OpenRegularFile(path, sizeLimit, &why);
  if (fd < 0) {
    if (error) *error = why != FileRefusal::none ? FileRefusalText(why, sizeLimit) : std::strerror(errno);
    return std::nullopt;
  }
  std::optional<std::string> data = ReadRegularFile(fd, sizeLimit, &why);
  // Saved before close can change it; it matters only when no refusal was given.
  const int e = errno;
  close(fd);
  if (!data && error) *error = why != FileRefusal::none ? FileRefusalText(why, sizeLimit) : std::strerror(e);
  return data;
}

bool FileCopy(std::string_view source, std::string_view target) {
  int fd = open(Str(source).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A folder can be opened read-only, so it has to be turned away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  AtomicFileWriter writer(target, st.st_mode & 07777);
  char buffer[65536];
  bool ok = writer.ok();
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = writer.Write(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // Commit is reached only after the whole source was read and each Write succeeded.
  return ok && writer.Commit();
}

bool FileDelete(std::string_view path) {
  if (path.empty()) return false;
  return unlink(Str(path).c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  // An existing target file is replaced; a move to another file system fails.
  return rename(Str(from).c_str(), Str(to).c_str()) == 0;
}

// Only picks a free name and creates nothing. A second call within the same second gets "-2"
// appended if the first name has been taken by then.
std::string KeptAsideName(std::string_view path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = Str(path) + ".corrupt-" + stamp;
  std::string kept = base;
  for (int n = 2; FileExists(kept); ++n) kept = base + "-" + std::to_string(n);
  return kept;
}

// Works from the top down by recursion: for "a/b/c" with only "a" present, the call for "a/b"
// creates that folder first, then "c" follows. An existing path succeeds only if it is a folder.
bool MakeDir(std::string_view path) {
  if (path.empty()) return false;
  std::string p = Str(path);
  struct stat st;
  if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = StripLastDirectory(p);
  if (!parent.empty() && parent != p && !MakeDir(parent)) return false;
  if (mkdir(p.c_str(), 0777) == 0) return true;
  // Another process may have created the folder since the first stat; that counts as success.
  return errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveDir(std::string_view path) {
  if (path.empty()) return false;
  return rmdir(Str(path).c_str()) == 0;
}

bool DeleteFolderRecursive(std::string_view path, bool keepRoot) {
  // Trailing slashes must go before lstat, which for "link/" would describe the folder behind the
  // link and not the link.
  std::string p = Str(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty() || p == "/") return false;
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // A file or a link to anything: only the entry itself goes.
    if (keepRoot) return false;
    return unlink(p.c_str()) == 0;
  }
  // "/tmp/.." is the root too; the home folder is never a thing to delete.
  auto canonical = [](const std::string& path) {
    std::string result;
    // With a null buffer realpath allocates the result, which must be freed. A path that cannot be
    // resolved gives "", and the check below then refuses to delete.
    if (char* real = realpath(path.c_str(), nullptr)) {
      result = real;
      free(real);
    }
    return result;
  };
  std::string real = canonical(p);
  if (real.empty() || real == "/") return false;
  if (const char* home = getenv("HOME"); home && *home && canonical(home) == real) return false;
  // On failure part of the tree may already be gone.
  if (!RemoveTreeAt(AT_FDCWD, p.c_str())) return false;
  return keepRoot || rmdir(p.c_str()) == 0;
}

FileListing::FileListing(std::string_view folder, std::string_view extensions, bool followLinks) {
  std::string dirPath = Str(folder);
  DIR* dir = opendir(dirPath.empty() ? "." : dirPath.c_str());
  if (!dir) return;
  ok_ = true;
  std::vector<std::string> exts = ParseExtensions(extensions);
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Entry entry;
    entry.name = e->d_name;
    // An empty folder name lists "." but keeps the paths bare, without a "./" in front.
    entry.path = dirPath.empty() ? entry.name : PathCat(dirPath, entry.name);
    auto stats = StatPath(entry.path, followLinks);
    if (!stats) continue;  // vanished meanwhile
    entry.stats = *stats;
    // The filter does not apply to folders. A link to a folder is filtered like a file when
    // followLinks is off.
    if (!exts.empty() && !(entry.stats.attribs & isDirectory)) {
      std::string ext = GetExtension(entry.name);
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
    }
    entries_.push_back(std::move(entry));
  }
  closedir(dir);
  // readdir promises no order. Names compare by byte value, so "Z" comes before "a".
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

FileListing::~FileListing() = default;

// pos_ counts from one: 0 is before the first entry, 1 to size() is the current entry, and size()
// + 1 is the end. With two entries, starting at 0, the calls give 1, 2 and then false with pos_ at
// 3, where it stays.
bool FileListing::Find() {
  if (pos_ >= entries_.size()) {
    pos_ = entries_.size() + 1;
    return false;
  }
  ++pos_;
  return true;
}

void FileListing::Stop() { pos_ = entries_.size() + 1; }

namespace {
// The accessors return references, so they need objects that outlive the call when there is no
// current entry.
const std::string kEmpty;
const FileStats kNoStats;
}  // namespace

const std::string& FileListing::name() const {
  return pos_ >= 1 && pos_ <= entries_.size() ? entries_[pos_ - 1].name : kEmpty;
}
const std::string& FileListing::path() const {
  return pos_ >= 1 && pos_ <= entries_.size() ? entries_[pos_ - 1].path : kEmpty;
}
const FileStats& FileListing::stats() const {
  return pos_ >= 1 && pos_ <= entries_.size() ? entries_[pos_ - 1].stats : kNoStats;
}

}  // namespace vardo::sys
