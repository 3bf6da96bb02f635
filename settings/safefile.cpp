/*
 * Reads and writes settings files that several processes may use at once. A SafeFile takes the
 * folder's lock when opened and keeps it until destroyed; reading goes through ReadAll, writing
 * through Write and then sync, without which the target stays as it was. ReadSettingsObject and
 * WriteSettingsObject add the conversion between objects and text, and WriteSettingsMerged reads
 * the target and replaces it under one lock. Failures come back as results, many of them with a
 * line through SettingsMessage.
 */
#include "settings/safefile.h"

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
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"

namespace vide {

namespace {

// Guards the sink and stays held while it runs, so lines from several threads do not mix; a sink
// must therefore not call SettingsMessage itself.
std::mutex sinkMutex;
// A static inside the function is built on first use, so messages work even while globals of other
// files are being initialised.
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
    // A lock held elsewhere or an interrupted call may go better next time; other errors end the
    // loop at once.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    // Ten attempts with 10 ms after each failure make 100 ms of pauses before giving up.
    std::this_thread::sleep_for(std::chrono::milliseconds(safeFilePauseMs));
  }
  return false;
}

// Readers open without creating, which also works in a folder they may not write to; flock needs
// no write access. O_CLOEXEC keeps programs started later from inheriting the descriptor and with
// it a share in the lock.
int OpenLockFile(const std::string& folder, bool mayCreate) {
  std::string path = vardo::sys::PathCat(folder, settingsLockFileName);
  if (mayCreate) return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// The older writers' fixed temporary of this target. Only called under the
// folder's exclusive lock, when no other writer is busy; the atomic writer
// takes care of its own temporaries.
void RemoveOlderTemporary(const std::string& folder, const std::string& name) {
  const std::string older = vardo::sys::PathCat(folder, name + ".tmp");
  struct stat st;
  // lstat does not follow links, so a link of that name is left alone, like anything else that is
  // not a regular file.
  if (lstat(older.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(older.c_str());
}

std::mutex observerMutex;
std::function<void(const std::string&, const std::string&)>& Observer() {
  static std::function<void(const std::string&, const std::string&)> observer;
  return observer;
}

// The mutex is held during the call, so an observer must not install another one from inside.
void Observe(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> lock(observerMutex);
  if (Observer()) Observer()(path, text);
}

std::string TooLargeText() {
  return vardo::sys::FileRefusalText(vardo::sys::FileRefusal::tooLarge, settingsFileSizeLimit);
}

// Only a regular file of at most the size limit, never waited on: -1 with
// `refused`/`why` set when it is something else; -1 alone when it cannot be
// opened (errno kept).
int OpenRegularFile(const std::string& path, bool& refused, std::string& why) {
  vardo::sys::FileRefusal refusal;
  const int fd = vardo::sys::OpenRegularFile(path, settingsFileSizeLimit, &refusal);
  refused = refusal != vardo::sys::FileRefusal::none;
  if (refused) why = vardo::sys::FileRefusalText(refusal, settingsFileSizeLimit);
  return fd;
}

// Reads at most the size limit; a file that grew past it is refused.
std::optional<std::string> ReadLimited(int fd, bool& refused) {
  vardo::sys::FileRefusal refusal;
  std::optional<std::string> data = vardo::sys::ReadRegularFile(fd, settingsFileSizeLimit, &refusal);
  refused = refusal != vardo::sys::FileRefusal::none;
  return data;
}

void RefusedMessage(const std::string& path, const std::string& why) {
  SettingsMessage(Tr("warning: SafeFile::open: the file is refused (") + why + "): " + path);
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

// The order matters: an unfinished write is dropped while the folder is still locked, and the lock
// goes last.
SafeFile::~SafeFile() {
  if (fd_ >= 0) ::close(fd_);
  writer_.reset();  // an unfinished write leaves the target alone
  if (lockFd_ >= 0) {
    // Unlocking explicitly frees the lock even if a forked child still shares this descriptor;
    // closing alone would not.
    flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
  }
}

const std::string& SafeFile::tempPath() const {
  static const std::string none;
  return writer_ ? writer_->tempPath() : none;
}

void SetSettingsWriteObserver(std::function<void(const std::string& path, const std::string& text)> observer) {
  std::lock_guard<std::mutex> lock(observerMutex);
  Observer() = std::move(observer);
}

std::unique_ptr<SafeFile> SafeFile::open(std::string_view path, FileOpenMode mode, SafeFileFailure* failure) {
  SafeFileFailure ignored;
  SafeFileFailure& why = failure ? *failure : ignored;
  // Preset so that the returns that set nothing more specific, such as an unsupported mode or a
  // failed temporary, count as open failures.
  why = SafeFileFailure::open;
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
      why = SafeFileFailure::lock;
      return nullptr;
    }
    bool refused = false;
    std::string reason;
    f->fd_ = OpenRegularFile(f->targetPath_, refused, reason);
    if (refused) {
      RefusedMessage(f->targetPath_, reason);
      why = SafeFileFailure::refused;
      return nullptr;
    }
    if (f->fd_ < 0) {
      SettingsMessage(Tr("warning: SafeFile::open: unable to open file for reading: ") + f->targetPath_);
      return nullptr;
    }
    why = SafeFileFailure::none;
    return f;
  }

  // Only a regular file (or a link to one) is ever replaced: a FIFO or a
  // device where the settings should be is the user's, not ours.
  struct stat st;
  // stat follows links, so a link to a regular file passes. A missing target passes too: stat
  // fails and the write goes on to create it.
  if (::stat(f->targetPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    RefusedMessage(f->targetPath_, Tr("not a regular file"));
    why = SafeFileFailure::refused;
    return nullptr;
  }
  f->lockFd_ = OpenLockFile(folder, true);
  if (f->lockFd_ < 0 || !LockWithRetries(f->lockFd_, LOCK_EX)) {
    SettingsMessage(Tr("warning: SafeFile::open: unable to obtain exclusive lock for writing: ") + f->targetPath_);
    // Separates a lock file that could not be opened from a lock that was not obtained, which a
    // caller may try again.
    why = f->lockFd_ < 0 ? SafeFileFailure::open : SafeFileFailure::lock;
    return nullptr;
  }
  RemoveOlderTemporary(folder, vardo::sys::GetLastDirectory(path));
  f->writer_ = std::make_unique<vardo::sys::AtomicFileWriter>(path);
  if (!f->writer_->ok()) {
    SettingsMessage(Tr("warning: SafeFile::open: unable to open temporary file for writing: ") + f->targetPath_ +
                    " (" + f->writer_->error() + ")");
    return nullptr;
  }
  why = SafeFileFailure::none;
  return f;
}

std::optional<std::string> SafeFile::ReadAll(bool* refused) {
  if (refused) *refused = false;
  // A SafeFile opened for writing has no fd_, so it gets nullopt here; ReadCurrent is its way to
  // the target.
  if (fd_ < 0) return std::nullopt;
  bool tooLarge = false;
  std::optional<std::string> data = ReadLimited(fd_, tooLarge);
  if (tooLarge) {
    RefusedMessage(targetPath_, TooLargeText());
    if (refused) *refused = true;
  }
  return data;
}

// Opens the target anew, since a writer holds no descriptor of it. An absent file gives a Current
// with all flags false; one that is there but cannot be read has exists set together with refused
// or readError, so it is not taken for absent.
SafeFile::Current SafeFile::ReadCurrent() const {
  Current c;
  int fd = OpenRegularFile(targetPath_, c.refused, c.why);
  if (fd < 0) {
    if (c.refused) {
      c.exists = true;
      RefusedMessage(targetPath_, c.why);
    } else if (errno != ENOENT) {
      c.exists = true;
      c.readError = true;
    }
    return c;
  }
  c.exists = true;
  bool tooLarge = false;
  std::optional<std::string> text = ReadLimited(fd, tooLarge);
  ::close(fd);
  if (tooLarge) {
    c.refused = true;
    c.why = TooLargeText();
    RefusedMessage(targetPath_, c.why);
  } else if (!text) {
    c.readError = true;
  } else {
    c.text = std::move(*text);
  }
  return c;
}

bool SafeFile::Write(std::string_view data) { return writer_ && writer_->Write(data); }

// Works once: the writer is dropped whether the commit succeeded or not, so later calls to Write
// and sync return false.
bool SafeFile::sync() {
  if (openMode_ != FileOpenMode::write || !writer_) return false;
  bool ok = writer_->Commit();
  if (!ok) SettingsMessage(Tr("warning: SafeFile::sync: failed to replace ") + targetPath_ + ": " + writer_->error());
  writer_.reset();
  return ok;
}

SettingsResult ReadSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, void*& object) {
  struct stat st;
  // A missing file is an ordinary case, so it is told apart before open, which would print a
  // message about it.
  if (::stat(std::string(path).c_str(), &st) != 0 && errno == ENOENT) return SettingsResult::fileNotFound;
  SafeFileFailure failure = SafeFileFailure::none;
  std::unique_ptr<SafeFile> f = SafeFile::open(path, FileOpenMode::read, &failure);
  if (!f) return failure == SafeFileFailure::refused ? SettingsResult::refused : SettingsResult::error;
  bool refused = false;
  std::optional<std::string> text = f->ReadAll(&refused);
  if (refused) return SettingsResult::refused;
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
  // Ownership passes to the caller here; on the earlier returns object is left as it was.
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
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  s.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

// Replaces the target without looking at what it holds; where another instance's changes must
// survive, WriteSettingsMerged reads them first. If writing or sync fails, the previous content
// stays.
bool WriteSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, const void* object,
                         FileSignature* written) {
  std::unique_ptr<SafeFile> f = SafeFile::open(path, FileOpenMode::write);
  if (!f) {
    SettingsMessage(Tr("error: could not safely open file for writing configuration: ") + std::string(path));
    return false;
  }
  const std::string text = vardo::com::WriteVXONObject(cls, object, 0) + "\n";
  if (!f->Write(text)) {
    SettingsMessage(Tr("error: could not write configuration: ") + std::string(path));
    return false;
  }
  if (!f->sync()) return false;
  if (written) *written = GetFileSignature(path);
  Observe(std::string(path), text);
  return true;
}

// The lock taken by open lasts until f is destroyed on return, so no other writer that uses the
// lock can get in between reading the target, merging and replacing it. The merge callback runs
// inside that span: a slow one makes other instances give up, and one that opens a SafeFile in the
// same folder fails to lock, because flock treats the new descriptor as a competing holder.
bool WriteSettingsMerged(std::string_view path, MergedWrite& write) {
  write.wrote = false;
  write.written = {};
  std::unique_ptr<SafeFile> f = SafeFile::open(path, FileOpenMode::write, &write.failure);
  if (!f) {
    SettingsMessage(Tr("error: could not safely open file for writing configuration: ") + std::string(path));
    return false;
  }
  const SafeFile::Current current = f->ReadCurrent();
  // An unreadable target must not reach merge as if it were empty, or the write could replace
  // settings that were not taken into account.
  if (current.readError) {
    SettingsMessage(Tr("error: could not read the file before writing it: ") + std::string(path));
    write.failure = SafeFileFailure::open;
    return false;
  }
  if (current.refused) {
    write.failure = SafeFileFailure::refused;
    return false;
  }
  bool refuse = false;
  std::optional<std::string> text = write.merge(current, refuse);
  if (refuse) {
    write.failure = SafeFileFailure::refused;
    return false;
  }
  // The target already holds what is wanted: its signature is still handed back, wrote stays false
  // and the observer is not called.
  if (!text) {
    write.written = GetFileSignature(path);
    return true;  // nothing to change
  }
  if (!f->Write(*text)) {
    SettingsMessage(Tr("error: could not write configuration: ") + std::string(path));
    write.failure = SafeFileFailure::open;
    return false;
  }
  if (!f->sync()) {
    write.failure = SafeFileFailure::open;
    return false;
  }
  write.wrote = true;
  write.written = GetFileSignature(path);
  Observe(std::string(path), *text);
  return true;
}

}  // namespace vide
