// Object file names. All objects of a project go into one folder, so sources
// that share a base name (a.vx, a.c, a.cpp) are told apart by a fixed
// precedence of extensions: the winner keeps the plain name (a.o), the
// others keep their extension in it (a.c.o, a.cpp.o). Two sources that would
// still produce the same object are reported instead of overwriting each other.
//
// Extensions are compared without regard to case everywhere here. Names are
// file-system names; make text is made from them by the writers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "project/nodetypes.h"

namespace vide {

class LogSink;
class ProjectConfig;
class ProjectNode;

// The extension Vx sources have.
inline constexpr std::string_view kVxSourceExtension = "vx";

// One per base name: which kinds of sources share it, and how many.
struct NameCollisionInfo {
  bool vx = false;
  bool s = false;
  bool c = false;
  bool rc = false;
  bool cpp = false;
  bool cc = false;
  bool cxx = false;
  bool m = false;
  bool mm = false;
  // Sources with this base name; stops at 255 rather than wrapping to 0.
  std::uint8_t count = 0;

  // True when a source with this base name and extension keeps its
  // extension in its object name.
  bool IsExtensionColliding(std::string_view extension) const;
};

// Keyed by base name (file name without its extension), exact case.
using NameCollisionMap = std::map<std::string, NameCollisionInfo, std::less<>>;

// "vx", "s", "c", "rc", "cpp", "cc", "cxx", "m", "mm" (any case).
bool IsCollisionCountedExtension(std::string_view extension);

// Counts one source file (by file name, folders ignored) into the map; other
// extensions are ignored. Returns whether it was counted.
bool CountNameCollision(NameCollisionMap& map, std::string_view fileName);

// Extension of the last component without the dot, and the name without it.
std::string_view FileExtension(std::string_view fileName);
std::string_view FileBaseName(std::string_view fileName);

// Whether the object of `fileName` keeps its extension ("a.cpp" -> a.cpp.o).
bool ObjectKeepsExtension(const NameCollisionMap& map, std::string_view fileName);

// The object name without the object extension: "a" or "a.cpp".
std::string ObjectStem(const NameCollisionMap& map, std::string_view fileName);

// The intermediate file name of a source: for a Vx source .c, .sym, .imp,
// .bowl and the object; for other sources only the object (other types give
// the file name back). `objectExt` empty means "o".
std::string ComposeIntermediateFileName(std::string_view fileName, const NameCollisionMap& map,
                                        IntermediateFileType type, std::string_view objectExt);

// The generated main module of a module: "<module>.main.vx" (the module
// name's own extension, if any, dropped). Types other than `vx` change the
// extension as for a Vx source; the main object never collides.
std::string MainModuleFileName(std::string_view moduleName, IntermediateFileType type,
                               std::string_view objectExt);

// True for "x.main.c" and "x.main.vx": a generated main module of some module.
bool DotMainFromFileName(std::string_view fileName);

// One source that produces an object, for the clash check.
struct ObjectSource {
  std::string fileName;     // name with extension
  std::string displayPath;  // shown in the message (project-relative path)
  // Platforms it is built on (1 Windows, 2 Linux, 3 macOS); {0} means all.
  std::vector<int> platforms = {0};
};

// Reports every pair of sources that would produce the same object name on
// a common platform, one build-log error each naming both files. Returns
// true when there is no clash. `mainModule`, when not empty, is the module
// name of a project with Vx sources: its generated main object takes part.
bool ReportObjectNameClashes(const std::vector<ObjectSource>& sources,
                             const NameCollisionMap& map, std::string_view mainModule,
                             LogSink* log);

// ---- over the project tree ---------------------------------------------------

// Counts the sources at and below `node` into the map: folders always,
// files unless excluded on all platforms, the resources node never.
void CollectNameCollisionInfo(const ProjectNode& node, NameCollisionMap& map,
                              const ProjectConfig* config);

// The intermediate file name of a file node (for a project node with
// `dotMain`, of the project's generated main module).
std::string ComposeIntermediateFileName(const ProjectNode& node, const NameCollisionMap& map,
                                        IntermediateFileType type, bool dotMain,
                                        std::string_view objectExt);

// The sources below `node` that produce objects, with their build platforms.
std::vector<ObjectSource> CollectObjectSources(const ProjectNode& node, const ProjectConfig* config);

// The file node below `node` whose intermediate file of `type` is named
// `name` (exact match first, then ignoring case); with `dotMain` on the
// project node, that node when the main module's name matches.
const ProjectNode* FindByObjectFileName(const ProjectNode& node, std::string_view name,
                                        IntermediateFileType type, bool dotMain,
                                        const NameCollisionMap& map, std::string_view objectExt);

}  // namespace vide
