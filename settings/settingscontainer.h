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
  static SettingsLocations FromEnvironment();
};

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

  // Reads the settings into the context's ideSettings (converting older
  // layouts and formats, writing the directory layout where it was missing).
  SettingsResult Load();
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
  void ReadAndMonitor(const std::shared_ptr<RecentFiles>& list);
  void ReadAndMonitor(const std::shared_ptr<RecentWorkspaces>& list);
  bool WriteToFile(const RecentFiles& list);
  bool WriteToFile(const RecentWorkspaces& list);

  // useNewConfigurationFiles: the directory layout (true) or the older single file.
  void setUseNewConfigurationFiles(bool on) { useNewConfigurationFiles_ = on; }

  const std::string& settingsFilePath() const { return settingsFilePath_; }
  const std::string& settingsLocation() const { return settingsLocation_; }
  const std::string& programFolder() const { return programFolder_; }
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
  void KeepCorruptFile(const std::string& path);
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
  bool WriteToFileImpl(const List& list, FileClass cls);

  SettingsContext& context_;
  SettingsLocations locations_;
  std::string settingsLocation_;  // the folder the settings folder lives in
  std::string programFolder_;
  bool portable_ = false;
  bool useNewConfigurationFiles_ = true;
  bool oldLayout_ = false;
  bool isGlobalPath_ = false;
  // The settings file exists but could not be read: saving would destroy it.
  bool unreadFile_ = false;
  std::string settingsFilePath_;
  std::uint64_t savedFileSize_ = 0;
  CompilerConfigs* loadedCompilerConfigs_ = nullptr;  // remembered, not owned
  std::shared_ptr<RecentFiles> loadedRecentFiles_;
  std::shared_ptr<RecentWorkspaces> loadedRecentProjects_;
  // compilers file base name -> name of the configuration it gave this session
  std::map<std::string, std::string> configFiles_;
  std::map<std::string, FileSignature> ownWrites_;
  std::unique_ptr<vardo::sys::FileMonitor> monitor_;
};

}  // namespace vide
