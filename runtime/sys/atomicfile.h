// The one writer for every file saved for the user.
//
// A unique temporary file is created in the target's folder, every write is
// checked, the file (and then the folder) is fsync'ed and the temporary file
// is renamed over the target. An existing target keeps its permission bits
// (and its owner where the process may set it); a target the process may
// not write is refused rather than silently replaced. A symbolic link is
// written through, so it stays a link.
// On any failure the temporary file is removed, the old target stays as it
// was, and false is returned; error() then says why.
//
// The temporary is ".<name>.tmp-<random>" and is held under an exclusive
// flock until its rename. A save that was killed leaves its temporary
// behind; the next save of the same file removes every such temporary that
// no live writer holds.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vardo::sys {

// ".<name>.tmp-": the start of the temporaries' names for a file named `fileName`.
std::string AtomicTempPrefix(std::string_view fileName);
// Removes the temporaries of `path` left by writers that died (never one a
// live writer holds, nor `keep`); returns how many went.
int RemoveStaleTemporaries(std::string_view path, std::string_view keep = {});

// Writes `data` as the whole new content of `path`.
bool AtomicWriteFile(std::string_view path, std::string_view data, std::string* error = nullptr);
bool AtomicWriteFile(std::string_view path, std::span<const std::byte> data,
                     std::string* error = nullptr);

// Streaming form: Write() as often as needed, then Commit(). Destroying the
// writer without a successful Commit() discards the temporary file and
// leaves the target untouched. After the first failed Write() every later
// call fails too and Commit() returns false.
class AtomicFileWriter {
 public:
  // `mode` is used for a new file (umask applies); an existing target's bits win.
  explicit AtomicFileWriter(std::string_view path, unsigned mode = 0644);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return failed_ == false && fd_ >= 0; }
  bool Write(std::string_view data);
  bool Write(const void* data, std::size_t size);
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Commit();
  void Discard();  // drops the temporary file; the target is untouched

  const std::string& path() const { return path_; }
  const std::string& tempPath() const { return tempPath_; }
  const std::string& error() const { return error_; }

  // Test hook: makes the n-th next write fail with EIO (0 disables).
  static void FailWriteAfterForTesting(int n);

 private:
  bool Fail(const std::string& what, int err);

  std::string path_;
  std::string tempPath_;
  std::string error_;
  int fd_ = -1;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace vardo::sys
