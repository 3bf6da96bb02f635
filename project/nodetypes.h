// Kinds, pictures and intermediate file kinds of project tree nodes.
#pragma once

#include <string>
#include <string_view>

namespace vide {

// What a node is in the tree.
enum class NodeTypes : int { project = 0, file = 1, folder = 2, resources = 3, folderOpen = 4 };

// What a node is in the project file. `resources` is the resources node's own
// kind, so that it is never taken for a file or a folder.
enum class ProjectNodeType : int { file = 0, folder = 1, resources = 2 };

// Index into the project view's table of node pictures.
enum class NodeIcons : int {
  genFile = 0,
  vwsFile = 1,
  vpjFile = 2,
  folder = 3,
  openFolder = 4,
  vxFile = 5,
  vxhFile = 6,
  sFile = 7,
  cFile = 8,
  hFile = 9,
  cppFile = 10,
  hppFile = 11,
  textFile = 12,
  webFile = 13,
  pictureFile = 14,
  soundFile = 15,
  archiveFile = 16,
  packageFile = 17,
  opticalMediaImageFile = 18,
  mFile = 19,
  mmFile = 20,
};
inline constexpr int nodeIconCount = 21;

NodeIcons SelectNodeIcon(NodeTypes type);
// By the extension of the last component, ignoring case; unlisted or none gives genFile.
NodeIcons SelectFileIcon(std::string_view filePath);

enum class IntermediateFileType : int { none = 0, vx = 1, c = 2, sym = 3, imp = 4, bowl = 5, o = 6 };
IntermediateFileType IntermediateFileTypeFromExtension(std::string_view extension);
// The same, with the objects of a compiler whose object files are not ".o"
// (`objectFileExt`, "" for none) taken as object files too.
IntermediateFileType IntermediateFileTypeFromExtension(std::string_view extension, std::string_view objectFileExt);

enum class ComplexComparison : int { different = 0, equal = 1, greater = 2 };

// Prefix and suffix that wrap a makefile item in a platform condition.
struct TwoStrings {
  std::string first;
  std::string second;
  explicit operator bool() const { return !first.empty(); }
};

// True when `path` lies below `of` (components compared ignoring case); the
// part of `path` below `of` goes to `pathRest`. A path is not inside itself.
bool vString_PathInsideOfMore(std::string_view path, std::string_view of, std::string* pathRest);

// Registers the node enumerations with the object model (idempotent).
void RegisterNodeEnums();

}  // namespace vide
