/*
 * Walks a folder tree with an explicit stack of listings instead of recursion, calling the virtual
 * hooks on the way. The top frame yields the next entry; an accepted folder pushes a frame, and an
 * exhausted frame is popped and reported. For /a holding b/x the calls after OnInit are
 * OnFolder(/a/b), OnFile(/a/b/x), OutFolder(/a/b, false), OutFolder(/a, true).
 */
#include "runtime/sys/fsiterator.h"

namespace vardo::sys {

bool FileSystemIterator::OnInit(const std::string&) { return true; }
bool FileSystemIterator::OnFile(const std::string&) { return true; }
bool FileSystemIterator::OnFolder(const std::string&) { return true; }
bool FileSystemIterator::OnVolume(const std::string&) { return true; }
void FileSystemIterator::OutFolder(const std::string&, bool) {}
void FileSystemIterator::OnUnreadableFolder(const std::string&) {}

bool NormalFileSystemIterator::Iterate(const std::string& startPath) {
  unreadable_.clear();
  if (!OnInit(startPath)) return false;
  unsigned attribs = FileExists(startPath);
  if (attribs & isSymbolicLink) {
    OnFile(startPath);
    return true;
  }
  const std::string filter = extensions_.value_or("");
  stack.clear();
  stack.push_back({startPath, std::make_unique<FileListing>(startPath, filter)});
  const bool listed = stack.back().listing->ok();
  if (iterateStartPath) {
    // The root is a directory too, so isDrive has to be tested first. The hooks' results are
    // ignored here: the start path is walked either way.
    if (attribs & isDrive)
      OnVolume(startPath);
    else if (attribs & isDirectory)
      OnFolder(startPath);
    else if (attribs & isFile)
      OnFile(startPath);
  }
  if (!listed && !(attribs & isFile)) {
    unreadable_.push_back(startPath);
    OnUnreadableFolder(startPath);
  }
  while (!stack.empty()) {
    FileListing& listing = *stack.back().listing;
    if (!listing.Find()) {
      // Path and root flag are taken before pop_back destroys the frame; the listing is gone when
      // OutFolder runs.
      std::string left = std::move(stack.back().path);
      bool isRoot = stack.size() == 1;
      stack.pop_back();
      OutFolder(left, isRoot);
      continue;
    }
    std::string entry = listing.path();
    if (listing.stats().attribs & isDirectory) {
      if (OnFolder(entry)) {
        stack.push_back({entry, std::make_unique<FileListing>(entry, filter)});
        if (!stack.back().listing->ok()) {
          unreadable_.push_back(entry);
          OnUnreadableFolder(entry);
        }
      }
    } else {
      OnFile(entry);
    }
  }
  return (listed || (attribs & isFile)) && unreadable_.empty();
}

}  // namespace vardo::sys
