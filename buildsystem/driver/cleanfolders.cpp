/*
 * Decides, after make has cleaned, which leftover folders can be deleted whole, and logs a reason
 * for each one kept. SnapshotFolder must run before make and FinishFolderClean after it, since the
 * count of deleted files comes from comparing the two states. Paths are compared in canonical
 * form, so a link cannot make an outside folder look like part of the project. Inside the project,
 * WhyKept has the last word, judging entries by name through IsBuildProductName.
 */
#include "buildsystem/driver/cleanfolders.h"

#include <filesystem>

#include "buildsystem/driver/buildlog.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"

namespace vide {

namespace fs = std::filesystem;
namespace sys = vardo::sys;

namespace {

std::string Canonical(const std::string& path) {
  // weakly_canonical also accepts paths whose last parts do not exist. On an error only the text
  // is tidied, with links unresolved.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path).lexically_normal().string() : p.string();
}

bool EndsWith(std::string_view s, std::string_view end) {
  // Strictly longer, so a file named just ".o" does not count as an object.
  return s.size() > end.size() && s.substr(s.size() - end.size()) == end;
}

// Why a folder inside the project cannot go whole; empty when it can.
std::string WhyKept(const std::string& real, const BuildProducts& products) {
  for (const std::string& file : products.projectFiles) {
    std::string below;
    if (sys::IsPathInsideOf(Canonical(file), real, &below)) return "it holds files of the project (" + below + ")";
  }
  std::vector<std::string> foreign;
  std::error_code ec;
  // Looking at one level is enough, because any subfolder already keeps the folder.
  for (auto it = fs::directory_iterator(real, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code kindError;
    // A link to a folder is not treated as a folder; its name decides, as for a file.
    const bool folder = it->is_directory(kindError) && !it->is_symlink(kindError);
    if (folder || !IsBuildProductName(name, products.objectFileExt)) foreign.push_back(name + (folder ? "/" : ""));
  }
  // An error also ends the loop, so it is checked before an empty list is taken to mean that
  // nothing foreign is there.
  if (ec) return "it cannot be read (" + ec.message() + ")";
  if (foreign.empty()) return {};
  std::string names;
  // At most three names are shown: a, b, c and d give "a, b, c, ...".
  for (std::size_t i = 0; i < foreign.size() && i < 3; ++i) names += (i ? ", " : "") + foreign[i];
  if (foreign.size() > 3) names += ", ...";
  return "it holds files the build did not make (" + names + ")";
}

}  // namespace

CleanedFolder SnapshotFolder(std::string name, std::string path) {
  CleanedFolder folder;
  folder.name = std::move(name);
  folder.path = std::move(path);
  std::error_code ec;
  // A missing folder keeps `existed` false, and FinishFolderClean then skips it.
  if (!fs::is_directory(folder.path, ec)) return folder;
  folder.existed = true;
  for (auto it = fs::directory_iterator(folder.path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    folder.entries.insert(it->path().filename().string());
  return folder;
}

bool IsBuildProductName(std::string_view name, std::string_view objectFileExt) {
  const std::string object = "." + std::string(objectFileExt.empty() ? "o" : objectFileExt);
  if (name == "objects.lst" || name == "symbols.lst" || name == "resources.vak" || name == "headers.mk" ||
      name == "headers.mk.part")
    return true;
  // For the extension "o" this is ".o.d", so both main.o and main.o.d match.
  const std::string objectList = object + ".d";
  for (std::string_view end : {std::string_view(object), std::string_view(objectList), std::string_view(".sym"),
                               std::string_view(".imp"), std::string_view(".bowl"), std::string_view(".main.c"),
                               std::string_view(".main.vx"), std::string_view(".Makefile")})
    if (EndsWith(name, end)) return true;
  return false;
}

bool FinishFolderClean(const std::vector<CleanedFolder>& folders, const BuildProducts& products, LogSink& log) {
  const std::string project = Canonical(products.projectDir);
  bool allGone = true;
  for (const CleanedFolder& folder : folders) {
    std::error_code ec;
    // A folder that make already removed counts as gone.
    if (!folder.existed || !fs::exists(folder.path, ec)) continue;
    std::size_t deleted = 0;
    // The link itself is tested, so a dangling link still counts as present. Three entries before
    // and one left give 2 deleted.
    for (const std::string& entry : folder.entries)
      if (!fs::exists(fs::symlink_status(fs::path(folder.path) / entry, ec))) ++deleted;
    const std::string real = Canonical(folder.path);
    std::string why;
    // Tested first, so a target folder set to the project folder or a parent of it is never
    // deleted whole.
    if (real == project || sys::IsPathInsideOf(project, real))
      why = "it is the project folder or holds it";
    else if (!sys::IsPathInsideOf(real, project))
    {
      // Where a link led, the folder's real place is said too.
      std::string plain = fs::path(folder.path).lexically_normal().string();
      // Normalizing keeps a trailing '/', which would make /p/out/ look different from /p/out and
      // name a link that is not there.
      if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
      why = "it lies outside the project folder" + (real != plain ? " (" + real + ")" : std::string());
    }
    else
      why = WhyKept(real, products);
    if (why.empty() && vardo::sys::DeleteFolderRecursive(real)) continue;
    if (why.empty()) why = "it could not be deleted";
    allGone = false;
    Logf(log, "Kept the folder %s: %s; %s.\n", folder.name.c_str(), why.c_str(),
         deleted ? ("deleted " + std::to_string(deleted) + (deleted == 1 ? " file" : " files") + " the build made in it").c_str()
                 : "nothing in it was deleted");
  }
  return allGone;
}

}  // namespace vide
