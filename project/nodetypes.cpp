/*
 * Chooses pictures for tree nodes, sorts file extensions into intermediate file kinds and gives
 * the node enumerations their texts in the object model. The extension look-ups walk small
 * constant tables and answer with a neutral value, genFile or none, when nothing matches, so an
 * unknown or missing extension still gives a usable result. The tables do not change once built,
 * so the look-ups share no changing state. A new enumerator has to be entered by hand in the
 * registration at the end.
 */
#include "project/nodetypes.h"

#include <array>
#include <cctype>
#include <utility>

#include "runtime/com/objectmodel.h"
#include "runtime/sys/path.h"
#include "runtime/sys/text.h"

namespace vide {

namespace {

// The extensions are written without the dot. The list refers to its texts and does not own them,
// so a row must be initialised in place inside the static table; one assigned from a temporary
// list would dangle.
struct IconExtensions {
  NodeIcons icon;
  std::initializer_list<std::string_view> extensions;
};

// The size is part of the type: a row added without raising 18 does not compile, while a row too
// few leaves an empty one that matches nothing. No extension stands in two rows, so the order of
// the rows does not affect the result.
const std::array<IconExtensions, 18>& IconTable() {
  static const std::array<IconExtensions, 18> table = {{
      {NodeIcons::vwsFile, {"vws"}},
      {NodeIcons::vpjFile, {"vpj"}},
      {NodeIcons::vxFile, {"vx"}},
      {NodeIcons::vxhFile, {"vxh"}},
      {NodeIcons::cppFile, {"cpp", "cc", "cxx"}},
      {NodeIcons::hppFile, {"hpp", "hh", "hxx"}},
      {NodeIcons::sFile, {"s"}},
      {NodeIcons::cFile, {"c"}},
      {NodeIcons::hFile, {"h"}},
      {NodeIcons::mFile, {"m"}},
      {NodeIcons::mmFile, {"mm"}},
      {NodeIcons::textFile, {"txt", "text", "nfo", "info"}},
      {NodeIcons::webFile, {"htm", "html", "css", "php", "js"}},
      {NodeIcons::pictureFile, {"bmp", "pcx", "jpg", "jpeg", "gif", "png", "ico"}},
      {NodeIcons::soundFile, {"wav", "mp3", "ogg", "snd"}},
      {NodeIcons::archiveFile, {"vak", "7z", "rar", "zip", "gz", "bz2", "tar", "arj", "lza", "lzh", "cpio", "z"}},
      {NodeIcons::packageFile, {"cab", "deb", "rpm"}},
      {NodeIcons::opticalMediaImageFile, {"iso", "mds", "cue", "bin", "ccd", "bwt", "cdi", "nrg"}},
  }};
  return table;
}

}  // namespace

// Without a default case, a compiler that checks switches over enumerations can point out a new
// NodeTypes value that is left out here. Project and resources nodes share the pictures of project
// files and archives.
NodeIcons SelectNodeIcon(NodeTypes type) {
  switch (type) {
    case NodeTypes::project: return NodeIcons::vpjFile;
    case NodeTypes::file: return NodeIcons::genFile;
    case NodeTypes::folder: return NodeIcons::folder;
    case NodeTypes::resources: return NodeIcons::archiveFile;
    case NodeTypes::folderOpen: return NodeIcons::openFolder;
  }
  // Reached only by a value outside the enumerators, such as a number cast to NodeTypes.
  return NodeIcons::genFile;
}

// For "src/Main.CPP" the extension "CPP" equals the entry "cpp" when case is ignored, which gives
// cppFile. For the same reason "a.C" counts as a C file, not as C++.
NodeIcons SelectFileIcon(std::string_view filePath) {
  if (filePath.empty()) return NodeIcons::genFile;
  const std::string ext = vardo::sys::GetExtension(filePath);
  if (ext.empty()) return NodeIcons::genFile;
  for (const IconExtensions& row : IconTable())
    for (std::string_view e : row.extensions)
      if (vardo::sys::EqualsNoCase(ext, e)) return row.icon;
  return NodeIcons::genFile;
}

// Expects the extension without its dot: "O" gives o, but ".o" matches no entry and gives none.
IntermediateFileType IntermediateFileTypeFromExtension(std::string_view extension) {
  static constexpr std::pair<std::string_view, IntermediateFileType> table[] = {
      {"vx", IntermediateFileType::vx},   {"c", IntermediateFileType::c},
      {"sym", IntermediateFileType::sym}, {"imp", IntermediateFileType::imp},
      {"bowl", IntermediateFileType::bowl}, {"o", IntermediateFileType::o},
  };
  if (extension.empty()) return IntermediateFileType::none;
  for (const auto& [e, t] : table)
    if (vardo::sys::EqualsNoCase(extension, e)) return t;
  return IntermediateFileType::none;
}

// The table is asked first and keeps the last word: with "c" as `objectFileExt`, the extension "c"
// still gives c. With "obj" for both, the table knows nothing and the result is o.
IntermediateFileType IntermediateFileTypeFromExtension(std::string_view extension, std::string_view objectFileExt) {
  const IntermediateFileType type = IntermediateFileTypeFromExtension(extension);
  // The test for an empty extension matters because `objectFileExt` may be "" too; without it a
  // file with no extension would compare equal and pass for an object file.
  if (type == IntermediateFileType::none && !extension.empty() && extension == objectFileExt)
    return IntermediateFileType::o;
  return type;
}

// Ignoring case makes "Src/a.c" count as inside "src", unlike the exact comparison that
// ProjectNode describes for its own paths.
bool vString_PathInsideOfMore(std::string_view path, std::string_view of, std::string* pathRest) {
  return vardo::sys::IsPathInsideOf(path, of, pathRest, /*ignoreCase=*/true);
}

// Each pair takes its value from the enumerator itself, so the order of the pairs carries no
// meaning.
void RegisterNodeEnums() {
  using vardo::com::RegisterEnum;
  RegisterEnum<NodeTypes>("NodeTypes", {{"project", NodeTypes::project},
                                        {"file", NodeTypes::file},
                                        {"folder", NodeTypes::folder},
                                        {"resources", NodeTypes::resources},
                                        {"folderOpen", NodeTypes::folderOpen}});
  RegisterEnum<ProjectNodeType>("ProjectNodeType", {{"file", ProjectNodeType::file},
                                                    {"folder", ProjectNodeType::folder},
                                                    {"resources", ProjectNodeType::resources}});
  RegisterEnum<NodeIcons>("NodeIcons", {{"genFile", NodeIcons::genFile},
                                        {"vwsFile", NodeIcons::vwsFile},
                                        {"vpjFile", NodeIcons::vpjFile},
                                        {"folder", NodeIcons::folder},
                                        {"openFolder", NodeIcons::openFolder},
                                        {"vxFile", NodeIcons::vxFile},
                                        {"vxhFile", NodeIcons::vxhFile},
                                        {"sFile", NodeIcons::sFile},
                                        {"cFile", NodeIcons::cFile},
                                        {"hFile", NodeIcons::hFile},
                                        {"cppFile", NodeIcons::cppFile},
                                        {"hppFile", NodeIcons::hppFile},
                                        {"textFile", NodeIcons::textFile},
                                        {"webFile", NodeIcons::webFile},
                                        {"pictureFile", NodeIcons::pictureFile},
                                        {"soundFile", NodeIcons::soundFile},
                                        {"archiveFile", NodeIcons::archiveFile},
                                        {"packageFile", NodeIcons::packageFile},
                                        {"opticalMediaImageFile", NodeIcons::opticalMediaImageFile},
                                        {"mFile", NodeIcons::mFile},
                                        {"mmFile", NodeIcons::mmFile}});
  RegisterEnum<IntermediateFileType>("IntermediateFileType", {{"none", IntermediateFileType::none},
                                                              {"vx", IntermediateFileType::vx},
                                                              {"c", IntermediateFileType::c},
                                                              {"sym", IntermediateFileType::sym},
                                                              {"imp", IntermediateFileType::imp},
                                                              {"bowl", IntermediateFileType::bowl},
                                                              {"o", IntermediateFileType::o}});
  RegisterEnum<ComplexComparison>("ComplexComparison", {{"different", ComplexComparison::different},
                                                        {"equal", ComplexComparison::equal},
                                                        {"greater", ComplexComparison::greater}});
}

}  // namespace vide
