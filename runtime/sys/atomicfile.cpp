#include "runtime/sys/atomicfile.h"

#include "runtime/sys/format.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/sys/path.h"

namespace vardo::sys {

namespace {

std::atomic<int> gFailWriteAfter{0};

std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    unsigned v = static_cast<unsigned>(getpid()) * 2654435761u + counter++;
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 1103515245u + 12345u;
    }
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

// The file that is really replaced: a symbolic link is written through, so
// the link stays a link.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r = real;
      free(real);
      return r;
    }
  }
  return path;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string AtomicTempPrefix(std::string_view fileName) { return "." + std::string(fileName) + ".tmp-"; }

// A writer holds an exclusive flock on its temporary file from creation to
// rename, so a temporary that can be locked belongs to no live writer: its
// writer died before the rename. The path is checked to still name the
// locked file before it goes, so a temporary just created by a live writer
// (which locks it and then checks the same) is never taken.
int RemoveStaleTemporaries(std::string_view path, std::string_view keep) {
  const std::string target(path);
  const std::string folder = StripLastDirectory(target);
  const std::string prefix = AtomicTempPrefix(GetLastDirectory(target));
  const std::string folderOrDot = folder.empty() ? std::string(".") : folder;
  DIR* d = opendir(folderOrDot.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (!n.starts_with(prefix) || n.size() == prefix.size()) continue;
    const std::string candidate = PathCat(folder, n);
    if (candidate == keep) continue;
    int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(candidate.c_str(), &named) == 0 && SameFile(locked, named) && unlink(candidate.c_str()) == 0)
      ++removed;
    close(fd);  // also releases the lock
  }
  closedir(d);
  return removed;
}

void AtomicFileWriter::FailWriteAfterForTesting(int n) { gFailWriteAfter = n; }

AtomicFileWriter::AtomicFileWriter(std::string_view path, unsigned mode) : path_(ResolveTarget(std::string(path))) {
  if (path_.empty()) {
    Fail("empty path", EINVAL);
    return;
  }
  std::string folder = StripLastDirectory(path_);
  std::string name = GetLastDirectory(path_);
  if (name.empty()) {
    Fail("no file name in " + path_, EINVAL);
    return;
  }
  struct stat st;
  bool exists = stat(path_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    Fail(path_ + " is a folder", EISDIR);
    return;
  }
  // The rename would replace a read-only file without asking; refuse instead.
  if (exists && access(path_.c_str(), W_OK) != 0) {
    Fail(path_ + " is read-only", errno);
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = PathCat(folder, AtomicTempPrefix(name) + RandomSuffix());
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : mode);
    if (fd < 0) {
      if (errno != EEXIST) {
        Fail("cannot create a temporary file beside " + path_, errno);
        return;
      }
      continue;
    }
    // Locked before anything is written, and checked to be still ours: a
    // cleaner that took it as stale in the moment before the lock removed it.
    struct stat mine, named;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 || lstat(candidate.c_str(), &named) != 0 ||
        !SameFile(mine, named)) {
      close(fd);
      continue;
    }
    fd_ = fd;
    tempPath_ = candidate;
    break;
  }
  if (fd_ < 0) {
    Fail("cannot create a unique temporary file beside " + path_, EEXIST);
    return;
  }
  // What a killed save of this file left behind goes now.
  RemoveStaleTemporaries(path_, tempPath_);
  if (exists) {
    // Same owner where we may set it (root saving a user's file), same bits.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      [[maybe_unused]] int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
    if (fchmod(fd_, st.st_mode & 07777) != 0) {
      Fail("cannot keep the permissions of " + path_, errno);
      return;
    }
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) Discard();
}

bool AtomicFileWriter::Fail(const std::string& what, int err) {
  failed_ = true;
  if (error_.empty()) error_ = what + ": " + std::strerror(err);
  Discard();
  return false;
}

void AtomicFileWriter::Discard() {
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (!ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n;
    int pending = gFailWriteAfter.load();
    if (pending > 0 && gFailWriteAfter.fetch_sub(1) == 1) {
      errno = EIO;
      n = -1;
    } else {
      n = write(fd_, p, size);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write " + path_, errno);
    }
    if (n == 0) return Fail("cannot write " + path_, ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Write(std::string_view data) { return Write(data.data(), data.size()); }

bool AtomicFileWriter::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VStringPrintf(format, args);
  va_end(args);
  return Write(text);
}

bool AtomicFileWriter::Commit() {
  if (committed_) return true;
  if (!ok()) return false;
  if (fsync(fd_) != 0) return Fail("cannot flush " + path_, errno);
  // The temporary stays open (and locked) until it has its final name, so
  // no cleaner takes it for a dead writer's in between.
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) return Fail("cannot replace " + path_, errno);
  tempPath_.clear();
  committed_ = true;
  // The data is on disk already (fsync above); a late close error changes nothing.
  close(fd_);
  fd_ = -1;
  // Make the rename itself durable; some file systems cannot sync a folder.
  std::string folder = StripLastDirectory(path_);
  int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

bool AtomicWriteFile(std::string_view path, std::string_view data, std::string* error) {
  AtomicFileWriter writer(path);
  bool ok = writer.Write(data) && writer.Commit();
  if (!ok && error) *error = writer.error();
  return ok;
}

bool AtomicWriteFile(std::string_view path, std::span<const std::byte> data, std::string* error) {
  return AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

}  // namespace vardo::sys
