/*
 * Loads, merges, saves and watches the IDE's settings: a main file, with a folder of compiler
 * configurations and two recent lists beside it. The constructor fixes where the user's settings
 * live, and LoadImpl then picks a file, reads it and hands the result to the context. Save and the
 * recent list writers merge inside a callback run under the folder's lock, so that several running
 * instances keep each other's changes. settingsBase_ tells this instance's changes from those of
 * others, untouchable_ holds paths that must not be overwritten, and ownWrites_ lets the watcher
 * pass over our own saves. Loading or saving comes first, because the paths of the other files are
 * derived from settingsFilePath_, which is empty until then.
 */
#include "settings/settingscontainer.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/com/notation.h"
#include "runtime/sys/environment.h"
#include "runtime/sys/file.h"
#include "runtime/sys/filemonitor.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "runtime/sys/translate.h"
#include "settings/oldidesettings.h"
#include "settings/settingscontext.h"

namespace vide {

using vardo::sys::FileExists;
using vardo::sys::PathCatSlash;

namespace {

constexpr const char* settingsFileName = "config.vxon";
constexpr const char* compilersFolderName = "compilerConfigs";
constexpr const char* recentFilesName = "recentFiles.vxon";
constexpr const char* recentWorkspacesName = "recentWorkspaces.vxon";
// Compared with the end of the program's own path; a match is the first condition for keeping the
// settings inside the installation.
constexpr const char* portableMarker = "/App/VardoSDK/bin/vardo-ide";
// A write the lock refuses (each try already waits about 0.1 s) is tried
// this often, with growing pauses; then once more after a while.
constexpr int writeAttempts = 5;
// Multiplied by the number of the try, so the pauses run 20, 40, 60 ms and so on; they block the
// calling thread.
constexpr int retryPauseMs = 20;
constexpr int retryLaterMs = 1000;

std::string Tr(const char* text) { return vardo::sys::GetTranslatedString(text); }

std::string FolderOf(std::string_view path) { return vardo::sys::StripLastDirectory(path); }

// FileExists gives attribute bits, so a plain file also yields a non-zero value; only the mask
// tells a folder from it.
bool IsDirectory(std::string_view path) { return (FileExists(path) & vardo::sys::isDirectory) != 0; }

std::string ReadLink(const char* path) {
  // readlink does not terminate its result, so the length comes from its return value. A failure
  // (-1) gives an empty string, and a target longer than 4095 bytes is cut.
  char buffer[4096];
  ssize_t n = readlink(path, buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Works in place. Empty entries are skipped, since joined with the base they would turn into the
// base folder itself.
void ConvertList(std::vector<std::string>& list, std::string_view base, bool toAbsolute) {
  for (std::string& p : list)
    if (!p.empty()) p = ConvertPortablePath(std::move(p), base, toAbsolute);
}

// An unset text stays unset and an empty one stays empty; neither may turn into a real folder.
void ConvertText(OptText& t, std::string_view base, bool toAbsolute) {
  if (t && !t->empty()) *t = ConvertPortablePath(std::move(*t), base, toAbsolute);
}

}  // namespace

// Collects the folders from the environment once; the container then works from this value alone,
// so other locations can be handed to it instead.
SettingsLocations SettingsLocations::FromEnvironment() {
  SettingsLocations l;
  std::optional<std::string> xdg = vardo::sys::GetEnvironment("XDG_CONFIG_HOME");
  if (xdg && vardo::sys::IsAbsolutePath(*xdg)) l.configHome = *xdg;
  else {
    // A missing or relative HOME is replaced by the home folder in the user database, because a
    // relative one would make the settings depend on the current directory.
    std::string home = vardo::sys::GetEnvironment("HOME").value_or("");
    if (!vardo::sys::IsAbsolutePath(home))
      if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    l.configHome = PathCatSlash(home, ".config");
  }
  // Unset and empty both mean /etc/xdg. Relative entries are dropped, and the order is kept
  // because LoadImpl takes the first folder that holds a settings file.
  std::optional<std::string> dirs = vardo::sys::GetEnvironment("XDG_CONFIG_DIRS");
  for (const std::string& d : vardo::sys::SplitPathList(dirs && !dirs->empty() ? *dirs : "/etc/xdg"))
    if (vardo::sys::IsAbsolutePath(d)) l.globalDirs.push_back(d);
  // On Linux this link names the running program. If it cannot be read the path is empty, and
  // RuntimeFolderFor then returns an empty folder too.
  l.executablePath = ReadLink("/proc/self/exe");
  std::optional<std::string> runtime = vardo::sys::GetEnvironment("VARDO_RUNTIME_DIR");
  // An absolute VARDO_RUNTIME_DIR wins without a look at its contents; AddRuntimeFolders checks
  // later that the library is really there.
  l.runtimeFolder = runtime && vardo::sys::IsAbsolutePath(*runtime) ? *runtime : RuntimeFolderFor(l.executablePath);
  return l;
}

// For /opt/ide/bin/vardo-ide this tries /opt/ide/lib first and /opt/ide/bin second, and takes the
// first that holds the runtime library as a regular file.
std::string SettingsLocations::RuntimeFolderFor(std::string_view executablePath) {
  if (executablePath.empty()) return {};
  const std::string bin = FolderOf(executablePath);
  for (const std::string& candidate : {PathCatSlash(FolderOf(bin), "lib"), bin})
    if (FileExists(PathCatSlash(candidate, runtimeLibraryFile)) & vardo::sys::isFile) return candidate;
  return {};
}

// Brings the built-in configuration's runtime folders in line with this installation. It runs
// after each reading of the configurations, so it must give the same lists when repeated.
void AddRuntimeFolders(CompilerConfigs& list, std::string_view runtimeFolder) {
  CompilerConfigs::Item config = list.GetCompilerConfigByName(defaultCompilerName);
  // Only the read-only default is adjusted; a configuration the user may edit keeps its folders.
  // The name is compared as well, so an entry found under another name is left alone.
  if (!config || !config->readOnly || config->nameText() != defaultCompilerName) return;
  const std::string lib(runtimeFolder);
  const bool haveLib = !lib.empty() && (FileExists(PathCatSlash(lib, runtimeLibraryFile)) & vardo::sys::isFile);
  const std::string include = PathCatSlash(FolderOf(lib), "include");
  // The headers count only together with the library, so the include folder is never added for a
  // runtime that cannot be linked.
  const bool haveInclude = haveLib && (FileExists(PathCatSlash(include, runtimeHeaderFile)) & vardo::sys::isFile);
  constexpr std::string_view rpath = "-rpath,";
  // Another copy's folders (a moved or second installation) give way to ours.
  auto otherLib = [&](std::string_view dir) {
    // A folder counts as another copy only if it holds the runtime library itself, so unrelated
    // library folders in the list survive.
    return dir != lib && (FileExists(PathCatSlash(dir, runtimeLibraryFile)) & vardo::sys::isFile);
  };
  std::erase_if(config->libraryDirsRef(), otherLib);
  std::erase_if(config->includeDirsRef(), [&](const std::string& dir) {
    return dir != include && (FileExists(PathCatSlash(dir, runtimeHeaderFile)) & vardo::sys::isFile);
  });
  // The folder is cut out of the flag before the test: "-rpath,/old/lib" loses its 7 leading
  // characters and "/old/lib" is checked. Flags without this prefix are kept.
  std::erase_if(config->linkerFlagsRef(), [&](const std::string& flag) {
    return flag.starts_with(rpath) && otherLib(std::string_view(flag).substr(rpath.size()));
  });
  // Adds only what is not in the list yet, otherwise the folders would pile up with repeated
  // loads.
  auto add = [](std::vector<std::string>& items, std::string item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(std::move(item));
  };
  // The run path goes only to targets that link the runtime (the .cf file
  // decides); a flag an older version gave every target goes.
  std::erase_if(config->linkerFlagsRef(), [&](const std::string& flag) { return flag == std::string(rpath) + lib; });
  // Cleared when the library is missing, so no folder from an earlier installation stays behind.
  config->runtimeLibraryDir = haveLib ? lib : std::string();
  if (haveLib) add(config->libraryDirsRef(), lib);
  if (haveInclude) add(config->includeDirsRef(), include);
}

// A configuration's name becomes a file name, so it must not lead out of the folder or hide the
// file. "GCC 12" passes; "a/b", ".gcc" and "v1..2" do not.
bool IsSafeConfigFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  // The bytes are read as unsigned: where char is signed, the bytes of a UTF-8 letter would be
  // negative, fall below 0x20 and be refused.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

// Turns a path below the base into a relative one for storing, and back again after reading. With
// the base /p/bin, /p/bin/inc is stored relative to it, while /usr/inc is returned unchanged in
// both directions.
std::string ConvertPortablePath(std::string path, std::string_view base, bool toAbsolute) {
  if (toAbsolute) {
    // an absolute path was stored as it is and stays so
    if (path.empty() || vardo::sys::IsAbsolutePath(path)) return path;
    return PathCatSlash(base, path);
  }
  vardo::sys::PathRelationship r = vardo::sys::vString_PathRelated(path, base);
  // Only the base itself and what lies below it become relative; siblings and parents stay
  // absolute.
  if (r != vardo::sys::PathRelationship::identical && r != vardo::sys::PathRelationship::subPath) return path;
  std::string relative = vardo::sys::MakeSlashPath(vardo::sys::MakePathRelative(path, base));
  // The base itself would give an empty text, which the callers take for "not set" and skip on the
  // way back. "./" keeps it a path.
  return relative.empty() ? std::string("./") : relative;
}

// Changes the given settings in place, including the configurations and lists they hold. A path
// field added to the settings needs a line here, or it stays tied to the old place when a portable
// installation moves.
void ConvertPortablePaths(IDESettings& settings, std::string_view base, bool toAbsolute) {
  for (const auto& c : settings.compilerConfigs()) {
    ConvertList(c->includeDirsRef(), base, toAbsolute);
    ConvertList(c->libraryDirsRef(), base, toAbsolute);
    ConvertList(c->executableDirsRef(), base, toAbsolute);
  }
  ConvertList(settings.recentFiles().pathsRef(), base, toAbsolute);
  ConvertList(settings.recentProjects().pathsRef(), base, toAbsolute);
  ConvertText(settings.docDirRef(), base, toAbsolute);
  ConvertText(settings.ideFileDialogLocationRef(), base, toAbsolute);
  ConvertText(settings.ideProjectFileDialogLocationRef(), base, toAbsolute);
  ConvertText(settings.projectDefaultTargetDirRef(), base, toAbsolute);
  ConvertText(settings.projectDefaultIntermediateObjDirRef(), base, toAbsolute);
  ConvertText(settings.compilerConfigsDirRef(), base, toAbsolute);
}

// ---------------------------------------------------------------------------

IDESettingsContainer::IDESettingsContainer(SettingsContext& context, SettingsLocations locations)
    : context_(context), locations_(std::move(locations)) {
  // The user's configuration folder is the starting point and stays in force if any step of the
  // portable set-up below fails.
  settingsLocation_ = locations_.configHome;
  const std::string exe = vardo::sys::MakeSlashPath(locations_.executablePath);
  programFolder_ = FolderOf(exe);
  // An installation that carries its own settings: <root>/App/VardoSDK/bin/vardo-ide
  // with <root>/App/DefaultData/VardoIDE.ini keeps them in <root>/Data.
  if (exe.size() > std::string_view(portableMarker).size() && exe.ends_with(portableMarker)) {
    // For /media/stick/App/VardoSDK/bin/vardo-ide the root is /media/stick. The size test above
    // demands a longer path than the marker, so the root is not empty.
    const std::string root = exe.substr(0, exe.size() - std::string_view(portableMarker).size());
    const std::string dataIni = PathCatSlash(PathCatSlash(root, "Data"), "VardoIDE.ini");
    const std::string defaultIni = PathCatSlash(PathCatSlash(PathCatSlash(root, "App"), "DefaultData"), "VardoIDE.ini");
    if (FileExists(defaultIni)) {
      // On the first start the Data folder is made and the default file copied into it. If that
      // fails, as on a read-only medium, the settings stay in the user's folder and portable_
      // stays false.
      bool ready = FileExists(dataIni) || (vardo::sys::MakeDir(FolderOf(dataIni)) && vardo::sys::FileCopy(defaultIni, dataIni));
      if (ready) {
        settingsLocation_ = PathCatSlash(root, "Data");
        portable_ = true;
      }
    }
  }
}

IDESettingsContainer::~IDESettingsContainer() = default;

std::string IDESettingsContainer::UserSettingsPath() const {
  return PathCatSlash(PathCatSlash(settingsLocation_, settingsDir), settingsFileName);
}
// The older file and the legacy ini lie directly in the settings location, not in the subfolder
// that UserSettingsPath adds.
std::string IDESettingsContainer::OlderSettingsPath() const {
  return PathCatSlash(settingsLocation_, std::string(ideSettingsName) + ".json");
}
std::string IDESettingsContainer::LegacyIniPath() const {
  return PathCatSlash(settingsLocation_, std::string(ideSettingsName) + ".ini");
}

// Derives the path from the folder of the settings file in use. With /h/cfg/config.vxon, a
// compiler configuration named GCC gives /h/cfg/compilerConfigs/GCC.vxon, and without a name the
// folder alone. The name is not checked here; callers that take it from a configuration use
// IsSafeConfigFileName first.
std::string IDESettingsContainer::BuildConfigFilePath(FileClass cls, std::string* directory,
                                                      std::optional<std::string_view> name) const {
  // Cleared first, so that a caller can tell from an empty directory that there is none.
  if (directory) directory->clear();
  if (settingsFilePath_.empty()) return std::string();
  std::string path = FolderOf(settingsFilePath_);
  switch (cls) {
    case FileClass::compilerConfig:
      path = PathCatSlash(path, compilersFolderName);
      if (directory) *directory = path;
      if (name) path = PathCatSlash(path, std::string(*name) + ".vxon");
      break;
    case FileClass::recentFiles: path = PathCatSlash(path, recentFilesName); break;
    case FileClass::recentWorkspaces: path = PathCatSlash(path, recentWorkspacesName); break;
    case FileClass::other: break;
  }
  return path;
}

// ------------------------------------------------------------- problems

std::vector<std::string> IDESettingsContainer::TakeProblems() { return std::exchange(problems_, {}); }

// Without a listener the text waits in problems_ until TakeProblems collects it. A listener set
// later is not handed the waiting ones.
void IDESettingsContainer::ReportProblem(const std::string& text) {
  if (onProblem) onProblem(text);
  else problems_.push_back(text);
}

void IDESettingsContainer::ReportRefused(const std::string& path, const std::string& what) {
  // From here on WriteCompilerConfig, WriteToFileImpl and Save turn this path down, so content
  // nobody has read is not lost.
  untouchable_.insert(path);
  ReportProblem(what + " " + path + " " +
                Tr("is not a regular file of a settings file's size: it was neither read nor overwritten."));
}

// Only called under the folder's lock, with a file known not to read.
IDESettingsContainer::KeepAside IDESettingsContainer::MoveAsideLocked(const std::string& path,
                                                                      const std::string& what) {
  // Moving the file away frees its path, so the caller can write a new file there while it still
  // holds the lock.
  const std::string kept = vardo::sys::KeptAsideName(path);
  if (vardo::sys::RenameFile(path, kept)) {
    SettingsMessage(Tr("error: ") + what + Tr(" could not be read and was kept as ") + kept);
    ReportProblem(what + " " + path + " " + Tr("could not be read. It was kept as") + " " + kept + " " +
                  Tr("and a new one is written in its place."));
    return KeepAside::kept;
  }
  // The file is still in its place and unread, so it is marked before anyone can write over it.
  untouchable_.insert(path);
  SettingsMessage(Tr("error: ") + what + Tr(" could not be read and is left as it is: ") + path);
  ReportProblem(what + " " + path + " " + Tr("could not be read and could not be moved aside; it is left as it is."));
  return KeepAside::failed;
}

// Under the folder's lock, so that a good file another instance has just put
// in its place is never the one moved.
IDESettingsContainer::KeepAside IDESettingsContainer::KeepCorruptFile(const std::string& path,
                                                                      const vardo::com::ClassInfo& cls,
                                                                      const std::string& what) {
  // Stays at failed if the callback never runs, which is what happens when the lock cannot be had.
  KeepAside result = KeepAside::failed;
  MergedWrite w;
  // The callback never returns a text, so nothing is written. The merged write serves only for its
  // lock and its fresh look at the file, which may differ from what the caller read.
  w.merge = [&](const SafeFile::Current& current, bool&) -> std::optional<std::string> {
    if (!current.exists || vardo::com::GetObject(cls, current.text, vardo::com::Notation::vxon))
      result = KeepAside::readable;  // gone or mended meanwhile: nothing to keep
    else
      result = MoveAsideLocked(path, what);
    return std::nullopt;
  };
  if (!WriteSettingsMerged(path, w) && result != KeepAside::failed) result = KeepAside::failed;
  // MoveAsideLocked has already marked and reported the path if the move itself failed; the test
  // keeps the user from being told twice.
  if (result == KeepAside::failed && !untouchable_.count(path)) {
    // the lock stayed busy: leave the file, and never write over it unread
    untouchable_.insert(path);
    ReportProblem(what + " " + path + " " + Tr("could not be read and could not be moved aside; it is left as it is."));
  }
  return result;
}

// ------------------------------------------------------------ compilers

std::shared_ptr<CompilerConfig> IDESettingsContainer::ReadCompilerConfig(std::string_view path,
                                                                         SettingsResult* result) {
  // Returns null on any failure; a caller that must tell a damaged file from a refused one passes
  // a result to receive the reason.
  std::unique_ptr<CompilerConfig> c;
  SettingsResult r = ReadSettingsObject(path, c);
  if (result) *result = r;
  return r == SettingsResult::success ? std::shared_ptr<CompilerConfig>(std::move(c)) : nullptr;
}

// Refuses an unusable name or a protected path before anything on disk is touched, and enters the
// file as ours only after it was written.
bool IDESettingsContainer::WriteCompilerConfig(const CompilerConfig& config) {
  const std::string name(config.nameText());
  if (!IsSafeConfigFileName(name)) {
    SettingsMessage(Tr("error: a compiler configuration name cannot be used as a file name: ") + "\"" + name + "\"");
    return false;
  }
  std::string directory;
  const std::string path = BuildConfigFilePath(FileClass::compilerConfig, &directory, name);
  if (path.empty()) return false;
  if (untouchable_.count(path)) {
    SettingsMessage(Tr("error: the file is not overwritten: ") + path);
    return false;
  }
  // The folder for compilers is made only where the settings folder exists already, so Save has to
  // come first on a first start. A failure is just reported here; the write below then decides the
  // result.
  if (IsDirectory(FolderOf(settingsFilePath_)) && !IsDirectory(directory)) {
    vardo::sys::MakeDir(directory);
    if (!IsDirectory(directory))
      SettingsMessage(Tr("Error creating compiler configs directory at ") + directory + Tr(" location."));
  }
  if (!WriteSettingsObject(path, config)) return false;
  // Maps the file's name without extension to the configuration in it. WriteToDirectory deletes
  // only files entered here.
  configFiles_[name] = name;
  return true;
}

// Reads all the files before it empties the list, then fills it in a fixed order and completes it
// with the built-in defaults.
bool IDESettingsContainer::ReadFromDirectory(CompilerConfigs& list) {
  std::string directory;
  BuildConfigFilePath(FileClass::compilerConfig, &directory);
  if (settingsFilePath_.empty() || directory.empty()) return false;
  // Sorted by file name, so the outcome does not depend on the order in which the folder lists its
  // files.
  std::map<std::string, std::shared_ptr<CompilerConfig>> byFile;
  for (vardo::sys::FileListing l(directory, "vxon"); l.Find();) {
    // Links are read through; what is not a regular file is refused with a reason.
    if (l.stats().attribs & vardo::sys::isDirectory) continue;
    SettingsResult r = SettingsResult::error;
    if (auto c = ReadCompilerConfig(l.path(), &r)) byFile[vardo::sys::StripExtension(l.name())] = std::move(c);
    else if (r == SettingsResult::notParsable)
      KeepCorruptFile(l.path(), CompilerConfig::Class(), Tr("The compiler configuration file"));
    else if (r == SettingsResult::refused)
      ReportRefused(l.path(), Tr("The compiler configuration file"));
  }
  list.Free();
  loadedCompilerConfigs_ = &list;
  std::set<std::string> names;
  // If a.vxon and b.vxon both hold the name GCC, a.vxon is taken. The other gets no entry in
  // configFiles_ here, so this reading does not make it ours to delete.
  auto take = [&](const std::string& file, const std::shared_ptr<CompilerConfig>& c) {
    const std::string name(c->nameText());
    if (!names.insert(name).second) return;  // two files holding one name: the first counts
    list.Add(c->Copy());
    configFiles_[file] = name;
  };
  // The default goes to the front of the list. The loop below meets it again, and its name,
  // already in the set, turns it away.
  if (auto it = byFile.find(defaultCompilerName); it != byFile.end()) take(it->first, it->second);
  for (const auto& [file, c] : byFile) take(file, c);
  // The order matters: a default configuration that had no file is created here and needs the
  // runtime folders from the next call.
  list.FillMissingDefaults();
  AddRuntimeFolders(list, locations_.runtimeFolder);
  if (onLoadCompilerConfigs) onLoadCompilerConfigs();
  return true;
}

// Writes the configurations and removes the files of those that are gone. Renaming Old to New
// writes New.vxon and deletes Old.vxon, if that file was read or written here. A null names means
// write all of them.
bool IDESettingsContainer::WriteToDirectory(const CompilerConfigs& list, const std::set<std::string>* names) {
  std::string directory;
  BuildConfigFilePath(FileClass::compilerConfig, &directory);
  if (directory.empty()) return false;
  std::map<std::string, std::string> files;
  for (vardo::sys::FileListing l(directory, "vxon"); l.Find();)
    if (l.stats().attribs & vardo::sys::isFile) files[vardo::sys::StripExtension(l.name())] = l.path();

  bool ok = true;
  std::set<std::string> current;
  for (const auto& c : list) {
    const std::string name(c->nameText());
    // Entered even if the configuration is not among the names to write, otherwise its file would
    // be deleted below as no longer wanted.
    current.insert(name);
    // The write stands before "&& ok", so one failure does not keep the remaining configurations
    // from being written.
    if (!names || names->count(name)) ok = WriteCompilerConfig(*c) && ok;
  }
  // Only files this session read or wrote, of configurations no longer in
  // the list: what another instance added, or a file that could not be read,
  // is never ours to delete.
  for (const auto& [file, path] : files) {
    auto owner = configFiles_.find(file);
    // The name in the file decides, not the file's own name: my.vxon holding GCC stays as long as
    // GCC is in the list.
    if (owner == configFiles_.end() || current.count(owner->second)) continue;
    // The entry goes only with the file, so a failed deletion can be tried again at the next call.
    if (vardo::sys::FileDelete(path)) configFiles_.erase(owner);
    else ok = false;
  }
  return ok;
}

// --------------------------------------------------------------- recents

namespace {

// The two data types name their list differently. The choice must be made at compile time, because
// neither type has the other's member.
template <class Data>
auto& ListOf(Data& data) {
  if constexpr (std::is_same_v<Data, RecentFilesData>) return data.recentFiles;
  else return data.recentWorkspaces;
}

// Gives the untranslated text; the callers pass it through Tr.
template <class Data>
const char* RecentListWhat() {
  if constexpr (std::is_same_v<Data, RecentFilesData>) return "The recent files list";
  else return "The recent workspaces list";
}

}  // namespace

// Reads a recent list into the caller's object, remembers that object and watches the file.
// OnFileChanged comes through here too, so a change on disk reaches the same list the caller
// holds.
template <class List, class Data>
void IDESettingsContainer::ReadAndMonitorImpl(const std::shared_ptr<List>& list, std::shared_ptr<List>& remembered,
                                              FileClass cls, const std::function<void()>& hook) {
  const std::string path = BuildConfigFilePath(cls);
  if (path.empty() || !list) return;
  std::unique_ptr<Data> data;
  const SettingsResult r = ReadSettingsObject(path, data);
  if (r == SettingsResult::success) {
    // What this instance changed and has not written yet stays on top.
    List& read = ListOf(*data);
    // An empty list in the file does not clear the one in memory.
    if (!read.empty()) list->ReplacePaths(read.paths());
  } else if (r == SettingsResult::notParsable) {
    KeepCorruptFile(path, Data::Class(), Tr(RecentListWhat<Data>()));
  } else if (r == SettingsResult::refused) {
    ReportRefused(path, Tr(RecentListWhat<Data>()));
  }
  // Remembered whatever the file held, so that a file written later by
  // another instance still reaches this list.
  remembered = list;
  // Watched even if the file is missing or damaged, so that its later appearance is noticed.
  WatchPath(path);
  if (hook) hook();
}

// Replays this instance's pending changes on the list now in the file instead of writing its own
// list over it. If the file holds a and b and c was opened here, c is applied to a and b, even if
// this instance has never seen b.
template <class List, class Data>
bool IDESettingsContainer::WriteToFileImpl(List& list, FileClass cls) {
  const std::string path = BuildConfigFilePath(cls);
  if (path.empty()) return false;
  if (untouchable_.count(path)) {
    SettingsMessage(Tr("error: the file is not overwritten: ") + path);
    return false;
  }
  if (!vardo::sys::MakeDir(FolderOf(path))) return false;
  std::vector<std::string> result;
  MergedWrite w;
  // May run once per try, so it builds its result from the start and leaves the list itself alone
  // until the write has succeeded.
  w.merge = [&](const SafeFile::Current& current, bool& refuse) -> std::optional<std::string> {
    List out;
    bool fromFile = false;
    if (current.exists) {
      if (auto read = vardo::com::GetObject<Data>(current.text, vardo::com::Notation::vxon)) {
        out.ReplacePaths(ListOf(*read).paths());
        out.Apply(list.pendingChanges());
        // Stays false for a damaged file that was moved aside, and the code below then writes our
        // whole list as for a missing file.
        fromFile = true;
      } else if (MoveAsideLocked(path, Tr(RecentListWhat<Data>())) != KeepAside::kept) {
        refuse = true;
        return std::nullopt;
      }
    }
    if (!fromFile) out.ReplacePaths(list.paths());  // no file (any more): ours is the whole list
    result = out.paths();
    // With nothing of ours to add the file is left as it is, but the paths read from it still go
    // into the list below.
    if (fromFile && list.pendingChanges().empty()) return std::nullopt;
    Data data;
    ListOf(data).ReplacePaths(result);
    return vardo::com::WriteVXONObject(data) + "\n";
  };
  bool ok = false;
  for (int attempt = 0; attempt < writeAttempts; ++attempt) {
    // Only a busy lock is worth another try; any other failure would just repeat.
    if ((ok = WriteSettingsMerged(path, w)) || w.failure != SafeFileFailure::lock) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMs * (attempt + 1)));
  }
  if (!ok) {
    if (w.failure == SafeFileFailure::lock) ScheduleRetry();
    return false;
  }
  // Noted before control returns to the event loop, so that OnFileChanged recognises the change as
  // ours.
  RecordOwnWrite(path, w.written);
  // The pending changes are already in the result. They are cleared first, because ReplacePaths
  // would otherwise lay them on top once more.
  list.ClearPendingChanges();
  list.ReplacePaths(std::move(result));
  return true;
}

void IDESettingsContainer::ReadAndMonitor(const std::shared_ptr<RecentFiles>& list) {
  ReadAndMonitorImpl<RecentFiles, RecentFilesData>(list, loadedRecentFiles_, FileClass::recentFiles,
                                                   onLoadRecentFiles);
}
void IDESettingsContainer::ReadAndMonitor(const std::shared_ptr<RecentWorkspaces>& list) {
  ReadAndMonitorImpl<RecentWorkspaces, RecentWorkspacesData>(list, loadedRecentProjects_,
                                                             FileClass::recentWorkspaces, onLoadRecentProjects);
}
bool IDESettingsContainer::WriteToFile(RecentFiles& list) {
  return WriteToFileImpl<RecentFiles, RecentFilesData>(list, FileClass::recentFiles);
}
bool IDESettingsContainer::WriteToFile(RecentWorkspaces& list) {
  return WriteToFileImpl<RecentWorkspaces, RecentWorkspacesData>(list, FileClass::recentWorkspaces);
}

// ---------------------------------------------------------------- retries

// Writes that the lock refused are tried once more after a pause, when an
// event loop is there to run the timer; their changes stay pending anyway.
void IDESettingsContainer::ScheduleRetry() {
  // One timer serves all refused writes, since RetryPendingWrites goes through everything that is
  // pending.
  if (retryScheduled_ || !QCoreApplication::instance()) return;
  retryScheduled_ = true;
  // The container may be gone when the timer fires. The weak pointer expires with it, and the
  // callback then leaves without touching any member.
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(retryLaterMs, [this, alive] {
    if (alive.expired()) return;
    // Reset before the retry, so that a write refused again can start the next timer.
    retryScheduled_ = false;
    RetryPendingWrites();
  });
}

// Covers the settings and the two lists remembered by ReadAndMonitor. Changes in any other list
// object wait until their owner writes them again.
void IDESettingsContainer::RetryPendingWrites() {
  if (settingsSavePending_) Save();
  if (loadedRecentFiles_ && !loadedRecentFiles_->pendingChanges().empty()) WriteToFile(*loadedRecentFiles_);
  if (loadedRecentProjects_ && !loadedRecentProjects_->pendingChanges().empty()) WriteToFile(*loadedRecentProjects_);
}

// -------------------------------------------------------------- monitor

bool IDESettingsContainer::monitoring() const { return monitor_ != nullptr; }

// File changes are delivered by the event loop; without one there is no one
// to tell, and nothing is watched.
vardo::sys::FileMonitor* IDESettingsContainer::Monitor() {
  // Made at first need, so a container built before the application object still gets its monitor
  // at a later call.
  if (!monitor_ && QCoreApplication::instance())
    monitor_ = std::make_unique<vardo::sys::FileMonitor>([this](const std::string& p) { OnFileChanged(p); });
  return monitor_.get();
}

// A path we wrote counts as ours only while the file still has the signature noted then; once
// another instance changes it, the signatures differ and the change is handled.
bool IDESettingsContainer::IsOwnWrite(const std::string& path) const {
  auto it = ownWrites_.find(path);
  return it != ownWrites_.end() && it->second == GetFileSignature(path);
}

void IDESettingsContainer::OnFileChanged(const std::string& path) {
  // Without this test each save would make this instance read its own file again.
  if (IsOwnWrite(path)) return;
  if (path == BuildConfigFilePath(FileClass::recentFiles)) {
    if (!loadedRecentFiles_) loadedRecentFiles_ = std::make_shared<RecentFiles>();
    // A copy of the pointer is passed, because the callee assigns to loadedRecentFiles_ while it
    // still uses its argument.
    ReadAndMonitor(std::shared_ptr<RecentFiles>(loadedRecentFiles_));
  } else if (path == BuildConfigFilePath(FileClass::recentWorkspaces)) {
    if (!loadedRecentProjects_) loadedRecentProjects_ = std::make_shared<RecentWorkspaces>();
    ReadAndMonitor(std::shared_ptr<RecentWorkspaces>(loadedRecentProjects_));
  } else if (path == settingsFilePath_) {
    // Unlike the recent lists, changed settings replace much of the live state, so they take the
    // reload path, which keeps the old ones if the new file does not read.
    OnAskReloadSettings();
  }
}

// Watched anew each time: a folder that did not exist yet when the watch
// began (first start) would otherwise never report the file.
void IDESettingsContainer::WatchPath(const std::string& path) {
  if (auto* m = Monitor()) {
    m->Unwatch(path);
    m->Watch(path);
  }
}

// Sets the watch on the settings file anew; LoadImpl and Save call it once the path in use is
// settled.
void IDESettingsContainer::CloseAndMonitor() {
  if (!settingsFilePath_.empty()) WatchPath(settingsFilePath_);
}

// ------------------------------------------------------------- settings

SettingsResult IDESettingsContainer::ReadSettingsFile(const std::string& path, std::unique_ptr<IDESettings>& out,
                                                      bool patient) {
  SettingsResult r = ReadSettingsObject(path, out);
  // Another instance busy with the file is worth waiting for at start-up;
  // it must not pass for a missing file.
  for (int round = 0; patient && r == SettingsResult::error && round < 5; ++round) {
    // At most five rounds, so about 250 ms are added to the reads. A missing, damaged or refused
    // file is a final answer and ends the loop at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r = ReadSettingsObject(path, out);
  }
  return r;
}

namespace {

using vardo::com::Json;

Json TreeOf(const IDESettings& s) { return vardo::com::ObjectToJson(IDESettings::Class(), &s); }

// Returns null if the tree is not an object or does not read. Save then refuses to write, and a
// reload falls back to what the file held.
std::unique_ptr<IDESettings> FromTree(const Json& tree) {
  auto s = std::make_unique<IDESettings>();
  vardo::com::ReadContext context;
  if (!tree.is_object() || !vardo::com::ReadObjectFrom(tree, IDESettings::Class(), s.get(), context)) return nullptr;
  return s;
}

// `theirs` with every key `mine` changed against `base` taken from `mine`
// (a key mine dropped is dropped): the other instances' changes stay.
Json MergeTrees(const Json& theirs, const Json& mine, const Json& base) {
  // With base {a:1, b:2}, mine {a:5} and theirs {a:1, b:3, c:4}, a was changed here and becomes 5,
  // b was dropped here and goes, and c stays: {a:5, c:4}. Only top-level keys are compared, so a
  // changed nested value is taken from mine as a whole.
  Json merged = theirs.is_object() ? theirs : Json::object();
  const Json empty = Json::object();
  // Before any load or save the base is null and counts as empty, so all keys of mine count as
  // changed.
  const Json& b = base.is_object() ? base : empty;
  for (auto it = mine.begin(); it != mine.end(); ++it)
    if (!b.contains(it.key()) || b.at(it.key()) != it.value()) merged[it.key()] = it.value();
  for (auto it = b.begin(); it != b.end(); ++it)
    if (!mine.contains(it.key())) merged.erase(it.key());
  return merged;
}

}  // namespace

bool IDESettingsContainer::PortableConversion() const {
  return portable_ && !programFolder_.empty() && IsDirectory(programFolder_);
}

// Gives the live settings in the form the file uses, so that they can be compared with
// settingsBase_. With absolute paths in a portable installation, paths nobody touched would look
// like changes.
Json IDESettingsContainer::StoredTree() {
  IDESettings& s = context_.ideSettings();
  const bool convert = PortableConversion();
  if (convert) ConvertPortablePaths(s, programFolder_, false);
  s.SetPathSeparators(true);
  Json tree = TreeOf(s);
  // The live settings were changed for the moment of the snapshot and must be turned back before
  // anyone else reads them.
  if (convert) ConvertPortablePaths(s, programFolder_, true);
  return tree;
}

// The defaults as a first start stores them: a file that could not be read
// counts as holding these, so that only what this instance changes is ours.
Json IDESettingsContainer::DefaultsTree() const {
  std::unique_ptr<IDESettings> fresh = IDESettings::MakeFresh();
  // Loading completes the colour schemes in the same way; without this step here they would count
  // as changes made by the user.
  CompleteColorSchemes(*fresh, context_.module().builtInSchemes);
  return TreeOf(*fresh);
}

// The merged settings become the live ones in place; the lists that only a
// conversion fills are not part of the file and stay.
void IDESettingsContainer::Adopt(std::unique_ptr<IDESettings> settings) {
  IDESettings& live = context_.ideSettings();
  // Taken from the live settings before those are replaced, or the compilers and recent lists in
  // use would be lost with them.
  settings->setCompilerConfigs(std::move(live.compilerConfigs()));
  settings->setRecentFiles(std::move(live.recentFiles()));
  settings->setRecentProjects(std::move(live.recentProjects()));
  // The merged settings were built from stored trees, so their paths are still relative in a
  // portable installation.
  if (PortableConversion()) ConvertPortablePaths(*settings, programFolder_, true);
  settings->SetPathSeparators(true);
  context_.setIdeSettings(std::move(settings));
  context_.setColorScheme(CompleteColorSchemes(context_.ideSettings(), context_.module().builtInSchemes));
}

bool IDESettingsContainer::ConvertLegacyIni(IDESettings& s) {
  const std::string ini = LegacyIniPath();
  if (!FileExists(ini)) return false;
  OldIDESettings old;
  // Nothing is copied unless the whole ini file loaded, so a failure leaves the given settings at
  // their defaults.
  if (old.Load(ini) != SettingsResult::success) {
    SettingsMessage(Tr("warning: the legacy settings could not be read: ") + ini);
    return false;
  }
  for (const auto& c : old.compilerConfigs) s.compilerConfigs().Add(c->Copy());
  for (const std::string& p : old.recentFiles) s.recentFiles().Add(p);
  for (const std::string& p : old.recentProjects) s.recentProjects().Add(p);
  s.setDocDir(old.docDir);
  s.setIdeFileDialogLocation(old.ideFileDialogLocation);
  s.setIdeProjectFileDialogLocation(old.ideProjectFileDialogLocation);
  s.setProjectDefaultTargetDir(old.projectDefaultTargetDir());
  s.setProjectDefaultIntermediateObjDir(old.projectDefaultIntermediateObjDir());
  s.useFreeCaret = old.useFreeCaret;
  s.showLineNumbers = old.showLineNumbers;
  s.caretFollowsScrolling = old.caretFollowsScrolling;
  s.displayDriver = old.displayDriver;
  return true;
}

// Settings for all users: their folder's compilers and recent lists seed the
// user's own files.
void IDESettingsContainer::ReadFolderInto(const std::string& folder, IDESettings& s) {
  // Damaged or refused files are passed over without being moved or reported, because they belong
  // to all users and not to this one.
  std::map<std::string, std::shared_ptr<CompilerConfig>> byFile;
  for (vardo::sys::FileListing l(PathCatSlash(folder, compilersFolderName), "vxon"); l.Find();)
    if (l.stats().attribs & vardo::sys::isFile)
      if (auto c = ReadCompilerConfig(l.path())) byFile[vardo::sys::StripExtension(l.name())] = std::move(c);
  std::set<std::string> names;
  // Keeps the rule of ReadFromDirectory: the default first, then by file name, and the first of
  // two equal names counts.
  auto take = [&](const std::shared_ptr<CompilerConfig>& c) {
    if (names.insert(std::string(c->nameText())).second) s.compilerConfigs().Add(c);
  };
  if (auto it = byFile.find(defaultCompilerName); it != byFile.end()) take(it->second);
  for (const auto& [file, c] : byFile) take(c);
  std::unique_ptr<RecentFilesData> files;
  if (ReadSettingsObject(PathCatSlash(folder, recentFilesName), files) == SettingsResult::success)
    s.setRecentFiles(std::move(files->recentFiles));
  std::unique_ptr<RecentWorkspacesData> workspaces;
  if (ReadSettingsObject(PathCatSlash(folder, recentWorkspacesName), workspaces) == SettingsResult::success)
    s.setRecentProjects(std::move(workspaces->recentWorkspaces));
}

// The directory layout is written where it is missing. Files that exist
// already were not read by the conversion and are left as they are.
void IDESettingsContainer::RewriteDirectoryLayout(IDESettings& s) {
  // Comes first because it makes the settings folder, without which WriteCompilerConfig would not
  // create the folder for compilers.
  Save();
  s.compilerConfigs().FillMissingDefaults();
  for (const auto& c : s.compilerConfigs()) {
    const std::string name(c->nameText());
    if (!IsSafeConfigFileName(name)) {
      WriteCompilerConfig(*c);  // says why it is refused
      continue;
    }
    if (!FileExists(BuildConfigFilePath(FileClass::compilerConfig, nullptr, name))) WriteCompilerConfig(*c);
  }
  // The configurations now live in their own files and are read from there by ReadFromDirectory.
  // Where a file existed already, it wins over the converted entry, which is dropped here.
  s.compilerConfigs().Free();
  if (!FileExists(BuildConfigFilePath(FileClass::recentFiles))) WriteToFile(s.recentFiles());
  s.recentFiles().Free();
  if (!FileExists(BuildConfigFilePath(FileClass::recentWorkspaces))) WriteToFile(s.recentProjects());
  s.recentProjects().Free();
}

SettingsResult IDESettingsContainer::Load() { return LoadImpl(false); }

// Listeners are told only after a complete reload; after a failure the live settings are unchanged
// and there is nothing to tell.
void IDESettingsContainer::OnAskReloadSettings() {
  if (LoadImpl(true) == SettingsResult::success && onLoad) onLoad();
}

// Serves both the first load and a reload. A first load ends with settings in the context whatever
// the file was like, while a reload returns early and changes nothing if the file does not read.
SettingsResult IDESettingsContainer::LoadImpl(bool reload) {
  setUseNewConfigurationFiles(true);
  const std::string userPath = UserSettingsPath();
  std::string path = userPath;
  bool global = false;
  // The folders for all users are looked at only if the user has no file yet, and not at all by a
  // portable installation.
  if (!portable_ && !FileExists(userPath)) {
    for (const std::string& g : locations_.globalDirs) {
      std::string candidate = PathCatSlash(PathCatSlash(g, settingsDir), settingsFileName);
      if (FileExists(candidate)) {
        path = candidate;
        global = true;
        break;
      }
    }
  }

  std::unique_ptr<IDESettings> data;
  // A reload does not wait for a busy file, since it runs inside the event loop and would hold up
  // the interface.
  SettingsResult r = ReadSettingsFile(path, data, !reload);
  // Taken before the paths become absolute and before any merge, so it shows what the file holds.
  // A file for all users gives no tree, because it is not the one Save merges with.
  const Json readTree = r == SettingsResult::success && !global ? TreeOf(*data) : Json();
  if (reload) {
    // the live settings stay unless the new file reads completely
    if (r != SettingsResult::success || global) {
      if (r == SettingsResult::notParsable) SettingsMessage(Tr("warning: the changed settings file could not be read; the current settings stay: ") + path);
      return r;
    }
    // What this instance changed and could not write yet stays on top.
    const Json mine = StoredTree();
    if (mine != settingsBase_)
      if (std::unique_ptr<IDESettings> merged = FromTree(MergeTrees(readTree, mine, settingsBase_)))
        data = std::move(merged);
  }
  // The members change only from here on, so the early return of a reload above leaves path, base
  // and layout as they were.
  settingsFilePath_ = path;
  isGlobalPath_ = global;
  oldLayout_ = false;
  settingsBase_ = r == SettingsResult::success && !global ? readTree : DefaultsTree();

  if (r == SettingsResult::success && global) {
    ReadFolderInto(FolderOf(path), *data);
    oldLayout_ = true;
    isGlobalPath_ = false;
    // The settings came from the shared file but are saved to the user's own; the layout flag
    // makes that happen at the end of this load.
    settingsFilePath_ = userPath;
  } else if (r == SettingsResult::fileNotFound) {
    // No current file exists, so an older one may supply the settings. The new layout is written
    // below in either case.
    oldLayout_ = true;
    setUseNewConfigurationFiles(false);
    const std::string older = OlderSettingsPath();
    if (FileExists(older)) {
      std::unique_ptr<IDESettings> olderData;
      if (ReadSettingsFile(older, olderData, true) == SettingsResult::success) data = std::move(olderData);
      // an unreadable older file is only ever read, so it stays for the user to look at
    }
    setUseNewConfigurationFiles(true);
    settingsFilePath_ = userPath;
  } else if ((r == SettingsResult::notParsable || r == SettingsResult::refused) && global) {
    // not this user's file to move aside; the user's own starts afresh
    SettingsMessage(Tr("warning: the settings for all users could not be read: ") + path);
    oldLayout_ = true;
    isGlobalPath_ = false;
    settingsFilePath_ = userPath;
  } else if (r == SettingsResult::notParsable) {
    KeepCorruptFile(path, IDESettings::Class(), Tr("The settings file"));
  } else if (r == SettingsResult::refused) {
    ReportRefused(path, Tr("The settings file"));
  } else if (r == SettingsResult::error) {
    // neither missing nor broken: most likely another instance holding it;
    // a save merges with what it holds then
    SettingsMessage(Tr("warning: the settings file could not be read now: ") + path);
  }

  if (!data) {
    data = IDESettings::MakeFresh();
    // Not tried when the settings file was busy or refused: the user's newer settings exist then,
    // and values from the old ini would compete with them at the next save.
    if (r != SettingsResult::error && r != SettingsResult::refused && ConvertLegacyIni(*data)) {
      oldLayout_ = true;
      r = SettingsResult::success;
    }
  }
  context_.setIdeSettings(std::move(data));
  IDESettings& s = context_.ideSettings();

  CloseAndMonitor();
  savedFileSize_ = vardo::sys::FileGetSize(settingsFilePath_);
  // Done before the layout is written, because StoredTree expects absolute paths in the live
  // settings and makes them relative itself.
  if (PortableConversion()) ConvertPortablePaths(s, programFolder_, true);
  s.SetPathSeparators(true);
  context_.setColorScheme(CompleteColorSchemes(s, context_.module().builtInSchemes));
  // Comes last, since Save takes its data from the context and its target from settingsFilePath_,
  // and both must be final.
  if (oldLayout_) RewriteDirectoryLayout(s);
  // Tells how reading the settings file went, not whether there are settings: fileNotFound is also
  // returned when the older file supplied them or the defaults are in use.
  return r;
}

// Merges the live settings with what the file holds at that moment, writes the outcome, and takes
// over what other instances contributed.
SettingsResult IDESettingsContainer::Save() {
  setUseNewConfigurationFiles(true);
  if (settingsFilePath_.empty()) settingsFilePath_ = UserSettingsPath();
  if (untouchable_.count(settingsFilePath_)) {
    SettingsMessage("Error saving IDE settings");
    return SettingsResult::error;
  }
  // The snapshot is made once, before the lock, and serves all tries, so the lock is not held
  // while the live settings are converted.
  const Json mine = StoredTree();
  std::unique_ptr<IDESettings> merged;
  Json mergedTree;
  MergedWrite w;
  w.merge = [&](const SafeFile::Current& current, bool& refuse) -> std::optional<std::string> {
    std::optional<Json> theirs;
    if (current.exists) {
      if (auto read = vardo::com::GetObject<IDESettings>(current.text, vardo::com::Notation::vxon))
        theirs = TreeOf(*read);
      else if (MoveAsideLocked(settingsFilePath_, Tr("The settings file")) != KeepAside::kept) {
        refuse = true;
        return std::nullopt;
      }
    }
    // Without a file to merge with, ours are the whole settings. The same holds after a damaged
    // file was moved aside.
    merged = FromTree(theirs ? MergeTrees(*theirs, mine, settingsBase_) : mine);
    if (!merged) {
      refuse = true;
      return std::nullopt;
    }
    // Built again from the object, as the tree of theirs was, so that the comparison is between
    // two trees of the same form.
    mergedTree = TreeOf(*merged);
    if (theirs && mergedTree == *theirs) return std::nullopt;  // the file says it all already
    return vardo::com::WriteVXONObject(*merged) + "\n";
  };
  bool ok = false;
  if (vardo::sys::MakeDir(FolderOf(settingsFilePath_))) {
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
      if ((ok = WriteSettingsMerged(settingsFilePath_, w)) || w.failure != SafeFileFailure::lock) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMs * (attempt + 1)));
    }
  }
  SettingsResult r = SettingsResult::error;
  if (ok) {
    RecordOwnWrite(settingsFilePath_, w.written);
    oldLayout_ = false;
    settingsSavePending_ = false;
    // The file now holds this tree, so the next merge counts only what is changed here after this
    // save.
    settingsBase_ = mergedTree;
    // A difference means that another instance's changes came in with the merge; otherwise the
    // live settings are up to date and need no replacing.
    if (mergedTree != mine) Adopt(std::move(merged));
    r = SettingsResult::success;
  } else {
    SettingsMessage("Error saving IDE settings");
    if (w.failure == SafeFileFailure::lock) {
      // Remembered for RetryPendingWrites. Failures other than a busy lock are not retried by the
      // timer.
      settingsSavePending_ = true;
      ScheduleRetry();
    }
  }
  CloseAndMonitor();
  savedFileSize_ = vardo::sys::FileGetSize(settingsFilePath_);
  return r;
}

}  // namespace vide
