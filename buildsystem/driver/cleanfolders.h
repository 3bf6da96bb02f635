// The folders of a Real Clean. make removes the build's products by name
// and then the folders that left empty; what is left of a folder afterwards
// is looked at here. The folder goes whole only when, every link in its path
// resolved, it lies inside the project folder, holds no file of the project
// and nothing but what builds make (objects, their header lists, the Vx
// intermediates, generated makefiles). Any other stays, and the log says
// what was deleted in it and why it was kept.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class LogSink;

// What a folder held before make cleaned it.
struct CleanedFolder {
  std::string name;  // as the project names it, for the log
  std::string path;  // full path
  bool existed = false;
  std::set<std::string> entries;
};
CleanedFolder SnapshotFolder(std::string name, std::string path);

struct BuildProducts {
  std::string projectDir;
  std::vector<std::string> projectFiles;  // full paths of the files of the project's tree
  std::string objectFileExt = "o";
};

// A file name that only a build makes (stale ones of earlier builds too).
bool IsBuildProductName(std::string_view name, std::string_view objectFileExt);

// Removes each folder that make left when that is safe, and logs each one
// that stays. True when every folder that existed before is gone.
bool FinishFolderClean(const std::vector<CleanedFolder>& folders, const BuildProducts& products, LogSink& log);

}  // namespace vide
