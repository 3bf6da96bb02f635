#pragma once
// Settings files shared by running instances of the IDE.
//
// Readers hold a shared lock while they read; writers hold an exclusive lock
// while they write a unique temporary file beside the target and rename it
// over the target (through the atomic writer: checked writes, fsync, rename).
// The locks are flock(2) locks on a separate lock file in the same folder,
// because a lock on the settings file itself would not survive the rename and
// POSIX record locks go away when any descriptor of the file is closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vardo::com {
struct ClassInfo;
}
namespace vardo::sys {
class AtomicFileWriter;
}

namespace vide {

// Results of reading and writing a settings file.
// `refused`: the path names something that is not a regular file (a FIFO, a
// device, a link to one) or a file larger than settingsFileSizeLimit; it is
// neither read nor ever replaced.
enum class SettingsResult : int { error = 0, success = 1, fileNotFound = 2, notParsable = 3, refused = 4 };

enum class FileOpenMode : int { read = 1, write = 2, append = 3, readWrite = 4, readWriteCreate = 5 };
const char* FileOpenModeName(FileOpenMode m);

// Lock attempts are tried this often, with this pause after each failure.
inline constexpr int safeFileAttempts = 10;
inline constexpr int safeFilePauseMs = 10;
// Name of the lock file in each settings folder.
inline constexpr const char* settingsLockFileName = ".vardo-ide.lock";
// Settings files are small; anything larger is not one.
inline constexpr std::uint64_t settingsFileSizeLimit = 8u << 20;

// Why SafeFile::open gave nothing.
enum class SafeFileFailure { none, lock, open, refused };

// Lines about settings files go here (standard output by default); tests
// capture them.
void SetSettingsMessageSink(std::function<void(const std::string&)> sink);
void SettingsMessage(const std::string& line);

struct FileSignature {
  bool exists = false;
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedNs = 0;
  bool operator==(const FileSignature&) const = default;
};

class SafeFile {
 public:
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Null (and a message printed) when the file cannot be opened or locked,
  // or is refused (not a regular file); `failure` then says which.
  static std::unique_ptr<SafeFile> open(std::string_view path, FileOpenMode mode,
                                        SafeFileFailure* failure = nullptr);

  FileOpenMode openMode() const { return openMode_; }
  const std::string& targetPath() const { return targetPath_; }
  // The unique temporary file of a write.
  const std::string& tempPath() const;

  // Reading: the whole file. nullopt on a read error or a file that grew
  // past the size limit (`refused` is then set).
  std::optional<std::string> ReadAll(bool* refused = nullptr);
  // Writing: the target as it is now, read under the write lock.
  struct Current {
    bool exists = false;
    bool refused = false;  // not a regular file, or too large
    bool readError = false;
    std::string text;
    std::string why;  // what refused it
  };
  Current ReadCurrent() const;
  // Writing: appends to the temporary file; false once a write failed.
  bool Write(std::string_view data);
  // Finishes a write: the temporary file replaces the target. False, with a
  // message, when anything failed; the previous target is then untouched.
  bool sync();

 private:
  SafeFile() = default;
  FileOpenMode openMode_ = FileOpenMode::read;
  std::string targetPath_;
  int lockFd_ = -1;
  int fd_ = -1;  // the target, when reading
  std::unique_ptr<vardo::sys::AtomicFileWriter> writer_;
};

// Reads one object of `cls` from `path` into `object` (created on success).
SettingsResult ReadSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, void*& object);
// `written`, when given, receives the identity of the file just written (taken
// while the lock is still held, so it is ours and not a later writer's).
FileSignature GetFileSignature(std::string_view path);
bool WriteSettingsObject(std::string_view path, const vardo::com::ClassInfo& cls, const void* object,
                         FileSignature* written = nullptr);

// A write that merges: under the folder's exclusive lock `merge` is given the
// target as it is now and returns the text to write, nullopt to write
// nothing (`wrote` false) or sets `refuse` to fail. True when the target
// holds the merged text (written now or already). `failure` tells a busy
// lock (worth another try) from other failures.
struct MergedWrite {
  std::function<std::optional<std::string>(const SafeFile::Current& current, bool& refuse)> merge;
  bool wrote = false;
  SafeFileFailure failure = SafeFileFailure::none;
  FileSignature written;
};
bool WriteSettingsMerged(std::string_view path, MergedWrite& write);

// Sees every settings file written, with its text, while the writer still
// holds the folder's lock (so calls come in the order of the writes). For
// tests that follow several instances; null removes it.
void SetSettingsWriteObserver(std::function<void(const std::string& path, const std::string& text)> observer);

template <class T>
SettingsResult ReadSettingsObject(std::string_view path, std::unique_ptr<T>& out) {
  void* p = nullptr;
  SettingsResult r = ReadSettingsObject(path, T::Class(), p);
  out.reset(static_cast<T*>(p));
  return r;
}
template <class T>
bool WriteSettingsObject(std::string_view path, const T& object, FileSignature* written = nullptr) {
  return WriteSettingsObject(path, T::Class(), &object, written);
}

}  // namespace vide
