// File-system services: attributes, listings, copy, delete, folders.
// Writing a user's file goes through atomicfile.h, never through here.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardo::sys {

// Attribute bits of FileExists / FileStats::attribs.
enum FileAttribs : unsigned {
  isFile = 0x0001,
  isReadOnly = 0x0002,  // the process cannot write it
  isHidden = 0x0004,    // name begins with '.'
  isDirectory = 0x0040,
  isDrive = 0x0080,          // the file-system root "/"
  isSymbolicLink = 0x0400,   // the path itself is a symbolic link
};

// 0 when `path` does not exist, else isFile or isDirectory (following a
// symbolic link for the kind) with the other bits that apply. A dangling
// link gives isFile | isSymbolicLink so that deleting walkers still see it.
unsigned FileExists(std::string_view path);

struct FileStats {
  unsigned attribs = 0;
  std::uint64_t size = 0;
  std::time_t modified = 0;       // seconds since 1970
  std::int64_t modifiedNs = 0;    // nanoseconds since 1970, for change tests
  unsigned mode = 0;              // permission bits (st_mode & 07777)
};
// Stats of `path` (a symbolic link is followed except for the isSymbolicLink bit).
std::optional<FileStats> FileGetStats(std::string_view path);
// Size in bytes, 0 when absent.
std::uint64_t FileGetSize(std::string_view path);

// The whole content of a file, nullopt when it cannot be read.
std::optional<std::string> FileReadAll(std::string_view path);

// Reading a file whose name came from outside (a project, a workspace, a
// settings file): only a regular file, or a link to one, of at most a size
// limit is read, and nothing ever waits on a FIFO or reads a device.
enum class FileRefusal { none, notRegular, tooLarge };
// Why a file was refused, for messages: "not a regular file", "larger than 8 MiB".
std::string FileRefusalText(FileRefusal refusal, std::uint64_t sizeLimit);
// A descriptor open for reading (blocking, close-on-exec), or -1: with
// `refusal` set when the path names something else, with errno when it could
// not be opened.
int OpenRegularFile(std::string_view path, std::uint64_t sizeLimit, FileRefusal* refusal);
// Reads `fd` to its end. nullopt on a read error (errno kept) or, with
// `refusal` tooLarge, once more than `sizeLimit` bytes came (a file that grew).
std::optional<std::string> ReadRegularFile(int fd, std::uint64_t sizeLimit, FileRefusal* refusal);
// Both: the whole file, or nullopt with `error` saying why (the refusal's
// text or the system's error text).
std::optional<std::string> ReadRegularFile(std::string_view path, std::uint64_t sizeLimit, std::string* error,
                                           FileRefusal* refusal = nullptr);

// Copies a file's bytes and permission bits; the target is written through
// the atomic writer, so a failed copy leaves an existing target intact.
bool FileCopy(std::string_view source, std::string_view target);
// Removes a file or a symbolic link (never what the link points to).
bool FileDelete(std::string_view path);
inline bool DeleteFile(std::string_view path) { return FileDelete(path); }
// rename(2); false on failure.
bool RenameFile(std::string_view from, std::string_view to);
// Where a damaged file is kept aside: beside it, named after it and the
// local time ("<path>.corrupt-YYYYmmdd-HHMMSS", "-2", "-3" … when taken).
std::string KeptAsideName(std::string_view path);
// Creates the folder and every missing parent. True when it exists afterwards.
bool MakeDir(std::string_view path);
// Removes one empty folder.
bool RemoveDir(std::string_view path);
// Deletes `path` with everything in it. A symbolic link (to a folder or not)
// is removed as a link: nothing outside the tree is ever touched. Refuses
// empty paths, the file-system root (however it is spelt) and the home
// folder. With `keepRoot` the folder itself stays (emptied).
bool DeleteFolderRecursive(std::string_view path, bool keepRoot = false);

// One folder's entries, sorted by name, without "." and "..".
// `extensions`: a filter of extensions separated by ',', ';' or blanks
// ("vx, vxh"); a file matches when its extension equals one of them ignoring
// case; folders always pass. Empty or "*" lists everything.
// Symbolic links: with `followLinks` false (the default) a link is reported
// with isSymbolicLink and, when it points to a folder, WITHOUT isDirectory,
// so walkers never enter it.
class FileListing {
 public:
  FileListing(std::string_view folder, std::string_view extensions = {}, bool followLinks = false);
  ~FileListing();
  FileListing(const FileListing&) = delete;
  FileListing& operator=(const FileListing&) = delete;

  bool ok() const { return ok_; }  // false when the folder could not be read
  // Moves to the next entry; false when there is none.
  bool Find();
  void Stop();  // ends the listing early

  const std::string& name() const;  // the current entry's name
  const std::string& path() const;  // folder + '/' + name
  const FileStats& stats() const;

 private:
  struct Entry {
    std::string name;
    std::string path;
    FileStats stats;
  };
  std::vector<Entry> entries_;
  std::size_t pos_ = 0;  // one past the current entry; 0 before the first Find
  bool ok_ = false;
};

}  // namespace vardo::sys
