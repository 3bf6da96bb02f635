/*
 * Builds the environment block a child process starts with, looks up installed files along an
 * ordered list of roots, and deletes folders that were registered here first. SetBuildEnvironment
 * works from the PATH and LD_LIBRARY_PATH saved when the PathBackup was made, so a second call on
 * the same block does not pile up entries. One mutex guards both the cached program folder and the
 * set of created folders. DestroyDir refuses a folder until RegisterCreatedFolder, called directly
 * or through MakeTemporaryFolder, has recorded it.
 */
#include "buildsystem/driver/buildenv.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"
#include "project/direxpression.h"

namespace vide {

namespace sys = vardo::sys;

PathBackup::PathBackup() : PathBackup(sys::Environment::FromProcess()) {}

PathBackup::PathBackup(sys::Environment base) : env_(std::move(base)) {
  // An unset variable is saved as "", which later adds no entries.
  savedPath_ = env_.Get("PATH").value_or("");
  savedLibraryPath_ = env_.Get("LD_LIBRARY_PATH").value_or("");
}

namespace {
void AddIfNew(std::vector<std::string>& list, std::string folder) {
  // An empty PATH entry means the current directory to the system's look-up, so it must not get
  // in.
  if (folder.empty()) return;
  for (const std::string& f : list)
    if (f == folder) return;
  list.push_back(std::move(folder));
}
}  // namespace

void SetBuildEnvironment(PathBackup& child, bool targetDirs, const CompilerConfig& compiler, int bitDepth,
                         const BuildEnvironmentSource* workspace) {
  sys::Environment& env = child.environment();
  std::vector<std::string> path;
  // Kept apart from `path` because the same folders also go in front of LD_LIBRARY_PATH below.
  std::vector<std::string> targets;
  if (targetDirs && workspace) {
    for (std::string& dir : workspace->OtherProjectTargetDirs(compiler, bitDepth))
      AddIfNew(targets, sys::MakeSystemPath(dir));
    for (const std::string& dir : targets) AddIfNew(path, dir);
  }
  for (const std::string& entry : compiler.executableDirs()) {
    DirExpression expr;
    DirExpressionInputs in;
    in.compiler = &compiler;
    // An entry that does not evaluate is skipped and the others still count.
    if (expr.Evaluate(entry, in)) AddIfNew(path, sys::MakeSystemPath(expr.dir()));
  }
  // The old PATH comes last, so the compiler's folders win. A compiler folder /opt/cc/bin with a
  // saved PATH of /usr/bin:/opt/cc/bin gives /opt/cc/bin:/usr/bin.
  for (std::string& entry : sys::SplitPathList(child.savedPath())) AddIfNew(path, std::move(entry));
  env.Set("PATH", sys::JoinPathList(path));

  // Without target folders the block keeps the LD_LIBRARY_PATH it already has.
  if (!targets.empty()) {
    std::vector<std::string> libraryPath = targets;
    for (std::string& entry : sys::SplitPathList(child.savedLibraryPath())) AddIfNew(libraryPath, std::move(entry));
    env.Set("LD_LIBRARY_PATH", sys::JoinPathList(libraryPath));
  }
  if (compiler.distccEnabled && compiler.distccHostsIsSet()) env.Set("DISTCC_HOSTS", *compiler.distccHosts());
}

// ------------------------------------------------------------------ installed files

namespace {
// Not recursive: code that holds it must not call another function here that locks it.
std::mutex folderMutex;
std::string programFolder;
bool programFolderSet = false;
std::set<std::string> createdFolders;

std::string Canonical(std::string_view path) {
  char buffer[PATH_MAX];
  std::string p(path);
  // realpath fails for a path that does not exist, and the text then stays as given. A folder
  // should therefore exist when it is registered, or its key may differ from the one looked up
  // later.
  if (::realpath(p.c_str(), buffer)) return buffer;
  return p;
}
}  // namespace

std::string GetProgramFolder() {
  std::lock_guard lock(folderMutex);
  if (!programFolderSet) {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the length comes from n. A failure is cached as ""
    // and not tried again.
    programFolder = n > 0 ? sys::StripLastDirectory(std::string_view(buffer, static_cast<std::size_t>(n))) : "";
    programFolderSet = true;
  }
  return programFolder;
}

void SetProgramFolder(std::string folder) {
  std::lock_guard lock(folderMutex);
  programFolder = std::move(folder);
  // Set even for an empty folder, so GetProgramFolder does not replace the given value with its
  // own look-up.
  programFolderSet = true;
}

std::vector<std::string> InstalledCandidates(std::string_view subDir, std::string_view name) {
  static constexpr std::string_view sdkDirName = "Vardo SDK";
  std::vector<std::string> roots;
  // The order of the roots is the order of preference. A program folder of /opt/ide/bin makes
  // /opt/ide the first root.
  if (std::string folder = GetProgramFolder(); !folder.empty()) roots.push_back(sys::StripLastDirectory(folder));
  auto env = [](const char* n) { return sys::GetEnvironment(n).value_or(""); };
  if (std::string src = env("VARDO_SDK_SRC"); !src.empty()) roots.push_back(src);
  std::string dataHome = env("XDG_DATA_HOME");
  // With neither XDG_DATA_HOME nor HOME set, the user's data folder is left out.
  if (dataHome.empty() && !env("HOME").empty()) dataHome = sys::PathCat(env("HOME"), ".local/share");
  if (!dataHome.empty()) roots.push_back(sys::PathCat(dataHome, sdkDirName));
  std::string dataDirs = env("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (const std::string& dir : sys::SplitPathList(dataDirs)) roots.push_back(sys::PathCat(dir, sdkDirName));
  roots.push_back(sys::PathCat("/opt", sdkDirName));

  std::vector<std::string> candidates;
  for (const std::string& root : roots) {
    std::string path = sys::PathCat(root, subDir);
    if (!name.empty()) path = sys::PathCat(path, name);
    candidates.push_back(std::move(path));
  }
  return candidates;
}

std::optional<std::string> GetInstalledFileOrFolder(std::string_view subDir, std::string_view name,
                                                    unsigned attribs) {
  // Other attribute bits are dropped; with neither kind asked for, the mask is 0 and nothing is
  // found.
  unsigned kinds = attribs & (sys::isFile | sys::isDirectory);
  for (std::string& candidate : InstalledCandidates(subDir, name))
    if (sys::FileExists(candidate) & kinds) return std::move(candidate);
  return std::nullopt;
}

void FindAndShellOpenInstalledFolder(std::string_view name) {
  if (auto found = GetInstalledFileOrFolder(name, {}, sys::isDirectory)) sys::ShellOpen(*found);
}

void FindAndShellOpenInstalledFile(std::string_view subDir, std::string_view name) {
  if (auto found = GetInstalledFileOrFolder(subDir, name, sys::isFile)) sys::ShellOpen(*found);
}

// ------------------------------------------------------------------ deleting folders

void RegisterCreatedFolder(std::string_view path) {
  std::lock_guard lock(folderMutex);
  createdFolders.insert(Canonical(path));
}

bool IsCreatedFolder(std::string_view path) {
  std::lock_guard lock(folderMutex);
  return createdFolders.count(Canonical(path)) > 0;
}

std::optional<std::string> MakeTemporaryFolder(std::string_view namePrefix) {
  std::string base = sys::GetEnvironment("TMPDIR").value_or("");
  if (base.empty()) base = "/tmp";
  std::string pattern = sys::PathCat(base, std::string(namePrefix) + "XXXXXX");
  // mkdtemp replaces the six X in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  RegisterCreatedFolder(pattern);
  return pattern;
}

namespace {
// Empties the folder open as `dirFd` (which it closes), never following a
// symbolic link. False when something stayed.
bool EmptyFolder(int dirFd) {
  // On success the stream owns dirFd and closedir closes it; the descriptor stays usable for the
  // *at calls until then.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return false;
  }
  bool all = true;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    // A link to a folder is reported as a link here, so it is unlinked below instead of entered.
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      int sub = ::openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The order matters: a folder can be removed only once it is empty. A failure is noted and
      // the loop goes on, so as much as possible is deleted.
      if (sub < 0 || !EmptyFolder(sub) || ::unlinkat(dirFd, e->d_name, AT_REMOVEDIR) != 0) all = false;
    } else if (::unlinkat(dirFd, e->d_name, 0) != 0) {
      all = false;
    }
  }
  ::closedir(dir);
  return all;
}
}  // namespace

bool DestroyDir(std::string_view path, bool keepRootFolder) {
  if (path.empty()) return false;
  std::string p(path);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Worked out while the folder still exists, because the same key is needed for the erase after
  // it is gone.
  std::string canonical = Canonical(p);
  std::string home = sys::GetEnvironment("HOME").value_or("");
  // The root and the home folder are refused even when registered.
  if (canonical == "/" || (!home.empty() && canonical == Canonical(home))) return false;
  if (!IsCreatedFolder(canonical)) return false;
  int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool emptied = EmptyFolder(fd);
  // The kept folder stays registered, so a later call can still remove it.
  if (keepRootFolder) return emptied;
  if (!emptied || ::rmdir(p.c_str()) != 0) return false;
  // Locked only now because IsCreatedFolder takes the same mutex. Erasing the key means a new
  // folder at this path must be registered again before it can be destroyed.
  std::lock_guard lock(folderMutex);
  createdFolders.erase(canonical);
  return true;
}

void DestroyTemporaryProjectDir(std::string& tmpPrjDir) {
  if (tmpPrjDir.empty()) return;
  struct stat st;
  // The result is ignored: the name is cleared even when something could not be deleted.
  if (::lstat(tmpPrjDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) DestroyDir(tmpPrjDir);
  tmpPrjDir.clear();
}

}  // namespace vide
