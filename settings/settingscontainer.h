#pragma once
// The per-user settings files: the settings file, one file per compiler
// configuration, the two recent lists; their conversion from older layouts
// and formats; and the sharing of them between running instances.
//
// Layout (the user's configuration home is $XDG_CONFIG_HOME, else ~/.config):
//   <home>/VardoIDE/config.vxon               the settings
//   <home>/VardoIDE/compilerConfigs/<name>.vxon
//   <home>/VardoIDE/recentFiles.vxon, recentWorkspaces.vxon
//   <home>/VardoIDE.json                      older single-file settings (read only)
//   <home>/VardoIDE.ini                       legacy INI settings (read only)
// Settings placed for all users are looked for in $XDG_CONFIG_DIRS (else
// /etc/xdg) when the user has none; they seed the user's own files.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/com/objectmodel.h"
#include "settings/idesettings.h"
#include "settings/safefile.h"

namespace vardo::sys {
class FileMonitor;
}

namespace vide {

class SettingsContext;

struct SettingsLocations {
  std::string configHome;               // the user's configuration folder
  std::vector<std::string> globalDirs;  // folders of settings for all users
  std::string executablePath;           // decides the portable layout
  // The folder of the runtime the IDE carries (libvardo.so): $VARDO_RUNTIME_DIR,
  // else the program's ../lib or its own folder, where the library is.
  std::string runtimeFolder;
  static SettingsLocations FromEnvironment();
  // Where an IDE at `executablePath` carries its runtime ("" when it does not).
  static std::string RuntimeFolderFor(std::string_view executablePath);
};

// The runtime the IDE carries: its library and, in the include folder, its header.
inline constexpr const char* runtimeLibraryFile = "libvardo.so";
inline constexpr const char* runtimeHeaderFile = "vardo/vardo_abi.h";
// The built-in "Default" configuration finds that runtime: its library
// folder (also as the programs' run-time search path) and its include
// folder are added, and those of another copy of the runtime dropped. Only
// the read-only "Default" is touched; nothing of it is stored.
void AddRuntimeFolders(CompilerConfigs& list, std::string_view runtimeFolder);

// A compiler configuration's name is its file's base name: empty names, "/",
// "\", "..", a leading "." and control characters are refused.
bool IsSafeConfigFileName(std::string_view name);

// Portable layout: stored paths below `base` are kept relative to it.
std::string ConvertPortablePath(std::string path, std::string_view base, bool toAbsolute);
void ConvertPortablePaths(IDESettings& settings, std::string_view base, bool toAbsolute);

class IDESettingsContainer {
 public:
  enum class FileClass { compilerConfig, recentFiles, recentWorkspaces, other };

  IDESettingsContainer(SettingsContext& context, SettingsLocations locations);
  ~IDESettingsContainer();
  IDESettingsContainer(const IDESettingsContainer&) = delete;
  IDESettingsContainer& operator=(const IDESettingsContainer&) = delete;

  // Hooks the application sets; each may be empty.
  std::function<void()> onLoadCompilerConfigs;
  std::function<void()> onLoadRecentFiles;
  std::function<void()> onLoadRecentProjects;
  std::function<void()> onLoad;
  // Problems the user should see (a settings file kept aside as broken, or
  // refused): handed to onProblem when it is set, else kept for TakeProblems.
  std::function<void(const std::string&)> onProblem;
  std::vector<std::string> TakeProblems();

  // Reads the settings into the context's ideSettings (converting older
  // layouts and formats, writing the directory layout where it was missing).
  SettingsResult Load();
  // Writes the settings this instance changed since it last read or wrote the
  // file onto what the file holds now (under the folder's lock), so that no
  // instance reverts another's change; the live settings then take in what
  // the others changed.
  SettingsResult Save();
  // Another instance changed the settings file: reload, keeping the live
  // settings when the file cannot be read.
  void OnAskReloadSettings();

  // The path of a settings file of `cls` ("" when no settings file is known);
  // `directory` receives the compilers folder for compilerConfig.
  std::string BuildConfigFilePath(FileClass cls, std::string* directory = nullptr,
                                  std::optional<std::string_view> name = std::nullopt) const;

  // One compiler configuration file.
  static std::shared_ptr<CompilerConfig> ReadCompilerConfig(std::string_view path,
                                                            SettingsResult* result = nullptr);
  bool WriteCompilerConfig(const CompilerConfig& config);
  // CompilerConfigs::ReadFromDirectory: fills `list` with "Default" first,
  // then the others by file name. False when no settings folder is known.
  bool ReadFromDirectory(CompilerConfigs& list);
  // CompilerConfigs::WriteToDirectory: writes the configurations (those of
  // `names` only, when given) and deletes the files of configurations that
  // were read or written in this session and are no longer in `list`.
  // False when a write failed.
  bool WriteToDirectory(const CompilerConfigs& list, const std::set<std::string>* names = nullptr);

  // RecentFiles/RecentWorkspaces::ReadAndMonitor and WriteToFile. The list is
  // remembered (shared) and refilled whenever another instance rewrites its
  // file, also when the file was missing or empty at first.
  // A write merges under the folder's lock: the list's pending changes (its
  // AddRecent and Remove calls since the last write) are applied to what the
  // file holds now, and the list becomes the result; a list without pending
  // changes is written as it is only where there is no file yet. A write
  // refused because the lock stays busy is tried again (and, with an event
  // loop, once more later); its changes stay pending until one succeeds.
  void ReadAndMonitor(const std::shared_ptr<RecentFiles>& list);
  void ReadAndMonitor(const std::shared_ptr<RecentWorkspaces>& list);
  bool WriteToFile(RecentFiles& list);
  bool WriteToFile(RecentWorkspaces& list);

  // useNewConfigurationFiles: the directory layout (true) or the older single file.
  void setUseNewConfigurationFiles(bool on) { useNewConfigurationFiles_ = on; }

  const std::string& settingsFilePath() const { return settingsFilePath_; }
  const std::string& settingsLocation() const { return settingsLocation_; }
  const std::string& programFolder() const { return programFolder_; }
  const std::string& runtimeFolder() const { return locations_.runtimeFolder; }
  bool portable() const { return portable_; }
  bool oldLayout() const { return oldLayout_; }
  bool isGlobalPath() const { return isGlobalPath_; }
  std::uint64_t savedFileSize() const { return savedFileSize_; }
  const std::shared_ptr<RecentFiles>& loadedRecentFiles() const { return loadedRecentFiles_; }
  const std::shared_ptr<RecentWorkspaces>& loadedRecentProjects() const { return loadedRecentProjects_; }

  // Paths of the files this container reads and writes.
  std::string UserSettingsPath() const;
  std::string OlderSettingsPath() const;
  std::string LegacyIniPath() const;

  // Processes pending file-change reports (tests; the GUI loop does it otherwise).
  bool monitoring() const;

 private:
  SettingsResult LoadImpl(bool reload);
  SettingsResult ReadSettingsFile(const std::string& path, std::unique_ptr<IDESettings>& out, bool patient);
  bool ConvertLegacyIni(IDESettings& settings);
  void ReadFolderInto(const std::string& folder, IDESettings& settings);
  void RewriteDirectoryLayout(IDESettings& settings);
  enum class KeepAside { kept, readable, failed };
  // Moves a broken file aside (".corrupt-<stamp>") under the folder's lock,
  // unless it reads by then; tells the user, ending with what happens in its
  // place (`afterwards`, by default that a new file is written there).
  KeepAside KeepCorruptFile(const std::string& path, const vardo::com::ClassInfo& cls, const std::string& what,
                            const std::string& afterwards = {});
  KeepAside MoveAsideLocked(const std::string& path, const std::string& what, const std::string& afterwards = {});
  void ReportProblem(const std::string& text);
  void ReportRefused(const std::string& path, const std::string& what);
  // The settings as they are stored (portable paths relative, '/' separators).
  vardo::com::Json StoredTree();
  vardo::com::Json DefaultsTree() const;
  void Adopt(std::unique_ptr<IDESettings> settings);
  bool PortableConversion() const;
  void ScheduleRetry();
  void RetryPendingWrites();
  void CloseAndMonitor();
  void WatchPath(const std::string& path);
  bool IsOwnWrite(const std::string& path) const;
  void RecordOwnWrite(const std::string& path, const FileSignature& s) { ownWrites_[path] = s; }
  vardo::sys::FileMonitor* Monitor();
  void OnFileChanged(const std::string& path);
  template <class List, class Data>
  void ReadAndMonitorImpl(const std::shared_ptr<List>& list, std::shared_ptr<List>& remembered, FileClass cls,
                          const std::function<void()>& hook);
  template <class List, class Data>
  bool WriteToFileImpl(List& list, FileClass cls);

  SettingsContext& context_;
  SettingsLocations locations_;
  std::string settingsLocation_;  // the folder the settings folder lives in
  std::string programFolder_;
  bool portable_ = false;
  bool useNewConfigurationFiles_ = true;
  bool oldLayout_ = false;
  bool isGlobalPath_ = false;
  std::string settingsFilePath_;
  std::uint64_t savedFileSize_ = 0;
  CompilerConfigs* loadedCompilerConfigs_ = nullptr;  // remembered, not owned
  std::shared_ptr<RecentFiles> loadedRecentFiles_;
  std::shared_ptr<RecentWorkspaces> loadedRecentProjects_;
  // compilers file base name -> name of the configuration it gave this session
  std::map<std::string, std::string> configFiles_;
  std::map<std::string, FileSignature> ownWrites_;
  std::unique_ptr<vardo::sys::FileMonitor> monitor_;
  // Files never to be written over: refused ones, and broken ones that could
  // not be moved aside.
  std::set<std::string> untouchable_;
  // The settings file as this instance last read or wrote it (stored form):
  // what differs from it in memory is this instance's change.
  vardo::com::Json settingsBase_;
  bool settingsSavePending_ = false;
  std::vector<std::string> problems_;
  bool retryScheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vide
