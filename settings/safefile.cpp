#include "settings/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/com/notation.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"

namespace vide {

namespace {

std::mutex sinkMutex;
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

std::string Tr(const char* text) { return vardo::sys::GetTranslatedString(text); }

std::string FolderOf(std::string_view path) {
  std::string folder = vardo::sys::StripLastDirectory(path);
  return folder.empty() ? std::string(".") : folder;
}

// Non-blocking attempts with short pauses: a lock held for longer than about
// a tenth of a second counts as contention and the operation gives up.
bool LockWithRetries(int fd, int operation) {
  for (int attempt = 0; attempt < safeFileAttempts; ++attempt) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(safeFilePauseMs));
  }
  return false;
}

int OpenLockFile(const std::string& folder, bool mayCreate) {
  std::string path = vardo::sys::PathCat(folder, settingsLockFileName);
  if (mayCreate) return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Temporary files of this target left behind by a writer that died. Only
// called under the folder's exclusive lock, when no other writer is busy.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  const std::string legacy = name + ".tmp";
  const std::string prefix = "." + name + ".tmp-";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view n(e->d_name);
      if (n == legacy || n.starts_with(prefix)) unlink(vardo::sys::PathCat(folder, n).c_str());
    }
    closedir(d);
  }
}

}  // namespace

void SetSettingsMessageSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  Sink() = std::move(sink);
}

void SettingsMessage(const std::string& line) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (Sink()) Sink()(line);
  else {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
}

const char* FileOpenModeName(FileOpenMode m) {
  switch (m) {
    case FileOpenMode::read: return "read";
    case FileOpenMode::write: return "write";
    case FileOpenMode::append: return "append";
    case FileOpenMode::readWrite: return "readWrite";
    case FileOpenMode::readWriteCreate: return "readWriteCreate";
  }
  return "unknown";
}

SafeFile::~SafeFile() {
  if (fd_ >= 0) ::close(fd_);
  writer_.reset();  // an unfinished write leaves the target alone
  if (lockFd_ >= 0) {
    flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
  }
}

const std::string& SafeFile::tempPath() const {
  static const std::string none;
  return writer_ ? writer_->tempPath() : none;
}

std::unique_ptr<SafeFile> SafeFile::open(std::string_view path, FileOpenMode mode) {
  if (mode != FileOpenMode::read && mode != FileOpenMode::write) {
    SettingsMessage(Tr("warning: SafeFile::open: does not yet support FileOpenMode::") + FileOpenModeName(mode));
    return nullptr;
  }
  std::unique_ptr<SafeFile> f(new SafeFile());
  f->openMode_ = mode;
  f->targetPath_ = std::string(path);
  const std::string folder = FolderOf(path);

  if (mode == FileOpenMode::read) {
    // Writers create the lock file; where there is none, no one has written
    // through it (or a folder of settings for all users is read), and the
    // renames keep the read whole all the same.
    f->lockFd_ = OpenLockFile(folder, false);
    if (f->lockFd_ >= 0 && !LockWithRetries(f->lockFd_, LOCK_SH)) {
      SettingsMessage(Tr("warning: SafeFile::open: unable to obtain shared lock on file for reading: ") + f->targetPath_);
      return nullptr;
    }
    f->fd_ = ::open(f->targetPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (f->fd_ < 0) {
      SettingsMessage(Tr("warning: SafeFile::open: unable to open file for reading: ") + f->targetPath_);
      return nullptr;
    }
    return f;
  }

  f->lockFd_ = OpenLockFile(folder, true);
  if (f->lockFd_ < 0 || !LockWithRetries(f->lockFd_, LOCK_EX)) {
    SettingsMessage(Tr("warning: SafeFile::open: unable to obtain exclusive lock for writing: ") + f->targetPath_);
    return nullptr;
  }
  RemoveStaleTemporaries(folder, vardo::sys::GetLastDirectory(path));
  f->writer_ = std::make_unique<vardo::sys::AtomicFileWriter>(path);
  if (!f->writer_->ok()) {
    SettingsMessage(Tr("warning: SafeFile::open: unable to open temporary file for writing: ") + f->targetPath_ +
                    " (" + f->writer_->error() + ")");
    return nullptr;
  }
  return f;
}

std::optional<std::string> SafeFile::ReadAll() {
  if (fd_ < 0) return std::nullopt;
  std::string data;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

bool SafeFile::Write(std::string_view data) { return writer_ && writer_->Write(data); }

bool SafeFile::sync() {
  if (openMode_ != FileOpenMode::write || !writer_) return false;
  bool ok = writer_->Commit();
  if (!ok) SettingsMessage(Tr("warning: SafeFile::sync: failed to replace ") + targetPath_ + ": " + writer_->error());
  writer_.reset();
  return ok;
}

SettingsResult ReadSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, void*& object) {
  struct stat st;
  if (::stat(std::string(path).c_str(), &st) != 0 && errno == ENOENT) return SettingsResult::fileNotFound;
  std::unique_ptr<SafeFile> f = SafeFile::open(path, FileOpenMode::read);
  if (!f) return SettingsResult::error;
  std::optional<std::string> text = f->ReadAll();
  if (!text) {
    SettingsMessage(Tr("warning: SafeFile::open: unable to open file for reading: ") + std::string(path));
    return SettingsResult::error;
  }
  vardo::com::ReadReport report;
  vardo::com::ObjectPtr p = vardo::com::GetObject(cls, *text, vardo::com::Notation::vxon, &report);
  if (!p) {
    SettingsMessage(Tr("error: could not parse configuration file: ") + std::string(path) +
                    (report.message.empty() ? std::string() : " (" + report.message + ")"));
    return SettingsResult::notParsable;
  }
  object = p.release();
  return SettingsResult::success;
}

FileSignature GetFileSignature(std::string_view path) {
  FileSignature s;
  struct stat st;
  if (::stat(std::string(path).c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

bool WriteSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, const void* object,
                         FileSignature* written) {
  std::unique_ptr<SafeFile> f = SafeFile::open(path, FileOpenMode::write);
  if (!f) {
    SettingsMessage(Tr("error: could not safely open file for writing configuration: ") + std::string(path));
    return false;
  }
  if (!f->Write(vardo::com::WriteVXONObject(cls, object, 0) + "\n")) {
    SettingsMessage(Tr("error: could not write configuration: ") + std::string(path));
    return false;
  }
  if (!f->sync()) return false;
  if (written) *written = GetFileSignature(path);
  return true;
}

}  // namespace vide
