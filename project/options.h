// Build options of a project, one of its configurations, one platform or one
// node. Every option starts unset; the effective value is taken from the
// nearest level that sets it. The registration order of ProjectOptions is
// the key order of an options object in the project file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/direxpression.h"  // DirExpressionType
#include "runtime/com/objectmodel.h"
#include "runtime/com/types.h"
#include "runtime/com/watchers.h"

namespace vide {

using vardo::com::SetBool;
using OptText = std::optional<std::string>;
using TextArg = std::optional<std::string_view>;
using StringArray = std::vector<std::string>;
using OptStrings = std::optional<StringArray>;

enum class TargetTypes : int { unset = 0, executable = 1, sharedLibrary = 2, staticLibrary = 3 };
enum class OptimizationStrategy : int { unset = 0, none = 1, speed = 2, size = 3 };
enum class WarningsOption : int { unset = 0, normal = 1, none = 2, all = 3 };
// No unset value: `all` is the default.
enum class BuildBitDepth : int { all = 0, bits32 = 1, bits64 = 2 };

const vardo::com::EnumInfo& EnumInfoOf(TargetTypes);
const vardo::com::EnumInfo& EnumInfoOf(OptimizationStrategy);
const vardo::com::EnumInfo& EnumInfoOf(WarningsOption);
const vardo::com::EnumInfo& EnumInfoOf(BuildBitDepth);
const vardo::com::EnumInfo& EnumInfoOf(DirExpressionType);

// A plain copy of `array`, in order; null for null.
OptStrings CopyArrayString(const OptStrings& array);

class ProjectOptions {
 public:
  // Plain members (written when set: enumerations when not their unset value,
  // arrays and defaultNameSpace when present, even when empty).
  WarningsOption warnings = WarningsOption::unset;
  SetBool debug = SetBool::unset;
  SetBool memoryGuard = SetBool::unset;
  SetBool profile = SetBool::unset;
  SetBool noLineNumbers = SetBool::unset;
  OptimizationStrategy optimization = OptimizationStrategy::unset;
  OptStrings preprocessorDefinitions;
  OptText defaultNameSpace;
  SetBool strictNameSpaces = SetBool::unset;
  TargetTypes targetType = TargetTypes::unset;
  OptStrings libraries;
  OptStrings compilerOptions;
  OptStrings linkerOptions;
  SetBool console = SetBool::unset;
  SetBool compress = SetBool::unset;
  SetBool excludeFromBuild = SetBool::unset;
  BuildBitDepth buildBitDepth = BuildBitDepth::all;
  SetBool fastMath = SetBool::unset;

  // Write-only: `true` sets warnings to all; false and unset change nothing.
  void setAllWarnings(SetBool value);

  // Text properties. Stored texts are CopyValidateMakefilePath copies.
  // targetFileName: "" is stored as null. The directories keep "" (it counts
  // as set and is written).
  const OptText& targetFileName() const { return targetFileName_; }
  void setTargetFileName(TextArg value);
  bool targetFileNameIsSet() const { return targetFileName_ && !targetFileName_->empty(); }
  const OptText& targetDirectory() const { return targetDirectory_; }
  void setTargetDirectory(TextArg value);
  bool targetDirectoryIsSet() const { return targetDirectory_.has_value(); }
  const OptText& objectsDirectory() const { return objectsDirectory_; }
  void setObjectsDirectory(TextArg value);
  bool objectsDirectoryIsSet() const { return objectsDirectory_.has_value(); }

  // Array properties: never empty-but-set. A null or empty argument stores
  // null; otherwise each text is stored as its CopyValidateMakefilePath copy.
  // The argument is taken by value, so setting a property to what its own
  // getter returned keeps it.
  const OptStrings& includeDirs() const { return includeDirs_; }
  void setIncludeDirs(OptStrings value);
  const OptStrings& libraryDirs() const { return libraryDirs_; }
  void setLibraryDirs(OptStrings value);
  const OptStrings& prebuildCommands() const { return prebuildCommands_; }
  void setPrebuildCommands(OptStrings value);
  const OptStrings& postbuildCommands() const { return postbuildCommands_; }
  void setPostbuildCommands(OptStrings value);
  const OptStrings& installCommands() const { return installCommands_; }
  void setInstallCommands(OptStrings value);

  // True when no member is set; never written.
  bool isEmpty() const;

  // A new object owning copies of everything; the path-like members pass
  // through the setters again.
  std::unique_ptr<ProjectOptions> Copy() const;

  vardo::com::PropertyWatchers watchers;

  static const vardo::com::ClassInfo& Class();

 private:
  void StoreArray(OptStrings& stored, OptStrings value, std::string_view property);

  OptText targetFileName_;
  OptText targetDirectory_;
  OptText objectsDirectory_;
  OptStrings includeDirs_;
  OptStrings libraryDirs_;
  OptStrings prebuildCommands_;
  OptStrings postbuildCommands_;
  OptStrings installCommands_;
};

// Options for one platform.
class PlatformOptions {
 public:
  // The platform's name as vardo::com::PlatformName spells it.
  std::string name;

  const ProjectOptions* options() const { return options_.get(); }
  ProjectOptions* options() { return options_.get(); }
  // Takes ownership; the previous object is released (take it first with
  // takeOptions() to keep it). Notifies the watchers.
  void setOptions(std::unique_ptr<ProjectOptions> options);
  std::unique_ptr<ProjectOptions> takeOptions() { return std::move(options_); }
  // Present and not empty.
  bool optionsIsSet() const { return options_ && !options_->isEmpty(); }

  vardo::com::Platform platform() const { return vardo::com::PlatformFromName(name); }

  // A copy of the name and of the options (null stays null).
  std::unique_ptr<PlatformOptions> Copy() const;

  vardo::com::PropertyWatchers watchers;

  static const vardo::com::ClassInfo& Class();

 private:
  std::unique_ptr<ProjectOptions> options_;
};

using PlatformList = std::vector<std::unique_ptr<PlatformOptions>>;

// The platforms rule shared by configurations and the project: the old
// array goes; a null array stays null; otherwise the given array is kept
// without the elements whose options are null or empty, in order.
void StorePlatforms(std::optional<PlatformList>& stored, std::optional<PlatformList> given);
// True when some element has options that are present and not empty.
bool AnyPlatformOptionsSet(const std::optional<PlatformList>& platforms);

// A named configuration of a project or node.
class ProjectConfig {
 public:
  // Looked up ignoring letter case by the project.
  std::string name;

  const ProjectOptions* options() const { return options_.get(); }
  ProjectOptions* options() { return options_.get(); }
  void setOptions(std::unique_ptr<ProjectOptions> options) { options_ = std::move(options); }
  std::unique_ptr<ProjectOptions> takeOptions() { return std::move(options_); }
  bool optionsIsSet() const { return options_ && !options_->isEmpty(); }

  // Out-of-date flags; never stored in the project file.
  bool makefileModified = false;
  bool compilerModified = false;
  bool linkerModified = false;
  bool mainFileModified = false;

  const std::optional<PlatformList>& platforms() const { return platforms_; }
  std::optional<PlatformList>& platforms() { return platforms_; }
  void setPlatforms(std::optional<PlatformList> platforms) { StorePlatforms(platforms_, std::move(platforms)); }
  bool platformsIsSet() const { return AnyPlatformOptionsSet(platforms_); }

  static const vardo::com::ClassInfo& Class();

 private:
  std::unique_ptr<ProjectOptions> options_;
  std::optional<PlatformList> platforms_;
};

}  // namespace vide
