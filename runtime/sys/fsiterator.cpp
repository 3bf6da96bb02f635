#include "runtime/sys/fsiterator.h"

namespace vardo::sys {

bool FileSystemIterator::OnInit(const std::string&) { return true; }
bool FileSystemIterator::OnFile(const std::string&) { return true; }
bool FileSystemIterator::OnFolder(const std::string&) { return true; }
bool FileSystemIterator::OnVolume(const std::string&) { return true; }
void FileSystemIterator::OutFolder(const std::string&, bool) {}

bool NormalFileSystemIterator::Iterate(const std::string& startPath) {
  if (!OnInit(startPath)) return false;
  unsigned attribs = FileExists(startPath);
  if (attribs & isSymbolicLink) {
    OnFile(startPath);
    return true;
  }
  const std::string filter = extensions_.value_or("");
  stack.clear();
  stack.push_back({startPath, std::make_unique<FileListing>(startPath, filter)});
  bool listed = stack.back().listing->ok();
  if (iterateStartPath) {
    if (attribs & isDrive)
      OnVolume(startPath);
    else if (attribs & isDirectory)
      OnFolder(startPath);
    else if (attribs & isFile)
      OnFile(startPath);
  }
  while (!stack.empty()) {
    FileListing& listing = *stack.back().listing;
    if (!listing.Find()) {
      std::string left = std::move(stack.back().path);
      bool isRoot = stack.size() == 1;
      stack.pop_back();
      OutFolder(left, isRoot);
      continue;
    }
    std::string entry = listing.path();
    if (listing.stats().attribs & isDirectory) {
      if (OnFolder(entry)) stack.push_back({entry, std::make_unique<FileListing>(entry, filter)});
    } else {
      OnFile(entry);
    }
  }
  return listed;
}

}  // namespace vardo::sys
