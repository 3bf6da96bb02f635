#pragma once
// The settings format before the object-notation files: one INI-style file of
// sections and keys. Read once to convert it; it can be written too.
//
// Syntax: "[Section]" lines, "Key=value" lines, '#' or ';' comment lines.
// A string list is its key repeated, one line per entry, in order.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/compilerconfig.h"
#include "settings/safefile.h"

namespace vide {

// Sections of keys, each key with one or more values, in file order.
class GlobalAppSettings {
 public:
  virtual ~GlobalAppSettings() = default;

  // The file's whole content replaces what is held. fileNotFound when absent.
  SettingsResult LoadFile(std::string_view path);
  bool SaveFile(std::string_view path) const;

  std::optional<std::string> GetGlobalValue(std::string_view section, std::string_view key) const;
  std::vector<std::string> GetGlobalValues(std::string_view section, std::string_view key) const;
  std::optional<int> GetGlobalInt(std::string_view section, std::string_view key) const;
  void PutGlobalValue(std::string_view section, std::string_view key, std::optional<std::string_view> value);
  void PutGlobalValues(std::string_view section, std::string_view key, const std::vector<std::string>& values);
  void PutGlobalInt(std::string_view section, std::string_view key, int value);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Section* Find(std::string_view name);
  const Section* Find(std::string_view name) const;
  Section& Get(std::string_view name);
  std::vector<Section> sections_;
};

class OldIDESettings : public GlobalAppSettings {
 public:
  CompilerConfigs compilerConfigs;  // "Default" first
  std::vector<std::string> recentFiles;
  std::vector<std::string> recentProjects;
  OptText docDir;
  OptText ideFileDialogLocation;
  OptText ideProjectFileDialogLocation;
  bool useFreeCaret = false;
  bool showLineNumbers = true;
  bool caretFollowsScrolling = false;
  OptText displayDriver;

  std::string_view projectDefaultTargetDir() const { return projectDefaultTargetDir_ ? std::string_view(*projectDefaultTargetDir_) : std::string_view(); }
  void setProjectDefaultTargetDir(TextArg v) { projectDefaultTargetDir_ = CompilerConfig::StoreNonEmpty(v); }
  std::string_view projectDefaultIntermediateObjDir() const { return projectDefaultIntermediateObjDir_ ? std::string_view(*projectDefaultIntermediateObjDir_) : std::string_view(); }
  void setProjectDefaultIntermediateObjDir(TextArg v) { projectDefaultIntermediateObjDir_ = CompilerConfig::StoreNonEmpty(v); }

  // The file's result when it could not be read (nothing changed then).
  SettingsResult Load(std::string_view path);
  bool Save(std::string_view path);

  CompilerConfigs::Item GetCompilerConfigByName(std::string_view name) const {
    return compilerConfigs.GetCompilerConfigByName(name);
  }

 private:
  OptText projectDefaultTargetDir_;
  OptText projectDefaultIntermediateObjDir_;
};

}  // namespace vide
