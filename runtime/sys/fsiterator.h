// Depth-first folder walker with overridable callbacks. A parent folder is
// reported before its content and OutFolder follows the content, so a
// subclass can delete a folder after its files.
//
// Symbolic links are never followed: a link (to a folder or anything else)
// is reported through OnFile as an entry of its own. A walker that deletes
// therefore removes the link and never what it points to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sys/file.h"

namespace vardo::sys {

class FileSystemIterator {
 public:
  virtual ~FileSystemIterator() = default;

  bool iterateStartPath = false;  // report the start path itself before its content

  // Slot order matters to subclasses: keep it.
  virtual bool OnInit(const std::string& startPath);     // false cancels the walk
  virtual bool OnFile(const std::string& filePath);      // result not used
  virtual bool OnFolder(const std::string& folderPath);  // true enters the folder
  virtual bool OnVolume(const std::string& volumePath);
  virtual void OutFolder(const std::string& folderPath, bool isRoot);
  // A folder (the start path included) whose content could not be listed;
  // OutFolder still follows. The default does nothing: the walker keeps the
  // list (unreadableFolders) either way.
  virtual void OnUnreadableFolder(const std::string& folderPath);
};

class NormalFileSystemIterator : public FileSystemIterator {
 public:
  struct StackFrame {
    std::string path;
    std::unique_ptr<FileListing> listing;
  };

  // Filter handed to every folder listing (see FileListing); nullopt lists all.
  void set_extensions(std::optional<std::string> extensions) { extensions_ = std::move(extensions); }

  // Walks `startPath`. False when OnInit cancelled or a folder (the start
  // path or one below it) could not be listed: unreadableFolders() then says
  // which. A start path that is itself a symbolic link is not entered: it is
  // reported once through OnFile.
  bool Iterate(const std::string& startPath);

  // The folders of the last walk whose content could not be read, in walk order.
  const std::vector<std::string>& unreadableFolders() const { return unreadable_; }

 protected:
  std::vector<StackFrame> stack;

 private:
  std::optional<std::string> extensions_;
  std::vector<std::string> unreadable_;
};

}  // namespace vardo::sys
