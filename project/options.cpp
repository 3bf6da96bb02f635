/*
 * Holds the working parts of the build options: setters that pass texts through a validating copy,
 * the emptiness test, deep copies, and the descriptions by which the object model reaches these
 * classes. A path-like text set on ProjectOptions is copied, stored and then announced to the
 * watchers. PlatformOptions and ProjectConfig may each own a ProjectOptions and use its isEmpty()
 * to decide whether their options count as set. StorePlatforms applies the same test to drop
 * platforms that set nothing. An option must therefore be known to isEmpty(), Copy() and Class()
 * alike to work fully.
 */
#include "project/options.h"

#include <algorithm>

#include "runtime/sys/pathtext.h"

namespace vide {

namespace com = vardo::com;

// The unnamed argument only selects the overload. The static reference makes the registration run
// once, on the first call; later calls return the same description.
const com::EnumInfo& EnumInfoOf(TargetTypes) {
  static const com::EnumInfo& info = com::RegisterEnum<TargetTypes>(
      "TargetTypes", {{"unset", TargetTypes::unset},
                      {"executable", TargetTypes::executable},
                      {"sharedLibrary", TargetTypes::sharedLibrary},
                      {"staticLibrary", TargetTypes::staticLibrary}});
  return info;
}

const com::EnumInfo& EnumInfoOf(OptimizationStrategy) {
  static const com::EnumInfo& info = com::RegisterEnum<OptimizationStrategy>(
      "OptimizationStrategy", {{"unset", OptimizationStrategy::unset},
                               {"none", OptimizationStrategy::none},
                               {"speed", OptimizationStrategy::speed},
                               {"size", OptimizationStrategy::size}});
  return info;
}

const com::EnumInfo& EnumInfoOf(WarningsOption) {
  static const com::EnumInfo& info = com::RegisterEnum<WarningsOption>(
      "WarningsOption", {{"unset", WarningsOption::unset},
                         {"normal", WarningsOption::normal},
                         {"none", WarningsOption::none},
                         {"all", WarningsOption::all}});
  return info;
}

// With no unset entry, `all` doubles as the default: isEmpty() takes it to mean that nothing was
// set.
const com::EnumInfo& EnumInfoOf(BuildBitDepth) {
  static const com::EnumInfo& info = com::RegisterEnum<BuildBitDepth>(
      "BuildBitDepth",
      {{"all", BuildBitDepth::all}, {"bits32", BuildBitDepth::bits32}, {"bits64", BuildBitDepth::bits64}});
  return info;
}

const com::EnumInfo& EnumInfoOf(DirExpressionType) {
  static const com::EnumInfo& info = com::RegisterEnum<DirExpressionType>(
      "DirExpressionType", {{"unknown", DirExpressionType::unknown},
                            {"targetDir", DirExpressionType::targetDir},
                            {"intermediateObjectsDir", DirExpressionType::intermediateObjectsDir}});
  return info;
}

// Copying the optional copies its strings too, so the result shares nothing with `array` and can
// be moved into a setter.
OptStrings CopyArrayString(const OptStrings& array) { return array; }

// ------------------------------------------------------------ ProjectOptions

void ProjectOptions::setAllWarnings(SetBool value) {
  // Only true has an effect, so a false that follows cannot undo an earlier `all`. The watchers
  // are told in either case, under the name "allWarnings" and not "warnings".
  if (value == SetBool::true_) warnings = WarningsOption::all;
  watchers.Notify("allWarnings");
}

// Null and "" both end up as null. isEmpty() only tests whether a text is present, so a stored ""
// would make the object count as set while targetFileNameIsSet() says it is not.
void ProjectOptions::setTargetFileName(TextArg value) {
  // The validated copy is made before the old text goes: value may view it.
  OptText copy = value && !value->empty() ? vardo::sys::CopyValidateMakefilePath(value) : std::nullopt;
  targetFileName_ = std::move(copy);
  watchers.Notify("targetFileName");
}

// There is no test for "" as in setTargetFileName: a directory counts as set by its presence
// alone. The copy again comes before the assignment, because value may view the text being
// replaced.
void ProjectOptions::setTargetDirectory(TextArg value) {
  OptText copy = vardo::sys::CopyValidateMakefilePath(value);
  targetDirectory_ = std::move(copy);
  watchers.Notify("targetDirectory");
}

void ProjectOptions::setObjectsDirectory(TextArg value) {
  OptText copy = vardo::sys::CopyValidateMakefilePath(value);
  objectsDirectory_ = std::move(copy);
  watchers.Notify("objectsDirectory");
}

// Shared by the five array setters. `property` must be the name under which Class() registers the
// array, since that is what the watchers receive.
void ProjectOptions::StoreArray(OptStrings& stored, OptStrings value, std::string_view property) {
  // `value` is our own copy (taken by value), so `stored` may be what it came from.
  if (value && !value->empty()) {
    for (std::string& text : *value) text = vardo::sys::CopyValidateMakefilePath(std::string_view(text));
    stored = std::move(value);
  } else {
    // An empty array becomes null, so a getter returns either null or at least one text.
    stored.reset();
  }
  // Sent after the store, so a watcher that reads the property sees the new value. It is also sent
  // when the array was cleared or did not change.
  watchers.Notify(property);
}

void ProjectOptions::setIncludeDirs(OptStrings value) { StoreArray(includeDirs_, std::move(value), "includeDirs"); }
void ProjectOptions::setLibraryDirs(OptStrings value) { StoreArray(libraryDirs_, std::move(value), "libraryDirs"); }
void ProjectOptions::setPrebuildCommands(OptStrings value) {
  StoreArray(prebuildCommands_, std::move(value), "prebuildCommands");
}
void ProjectOptions::setPostbuildCommands(OptStrings value) {
  StoreArray(postbuildCommands_, std::move(value), "postbuildCommands");
}
void ProjectOptions::setInstallCommands(OptStrings value) {
  StoreArray(installCommands_, std::move(value), "installCommands");
}

// Decides whether an options object counts as set, for platforms and configurations alike. An
// option left out of this test would be lost when it is the only one set, because StorePlatforms
// removes platforms whose options are empty. The plain arrays count once present: `libraries`
// holding an empty array makes this false, while an empty includeDirs would not.
bool ProjectOptions::isEmpty() const {
  auto none = [](const OptStrings& a) { return !a || a->empty(); };
  return warnings == WarningsOption::unset && debug == SetBool::unset && memoryGuard == SetBool::unset &&
         profile == SetBool::unset && noLineNumbers == SetBool::unset &&
         optimization == OptimizationStrategy::unset && !preprocessorDefinitions && none(includeDirs_) &&
         !defaultNameSpace && strictNameSpaces == SetBool::unset && targetType == TargetTypes::unset &&
         !targetFileName_ && !targetDirectory_ && !objectsDirectory_ && !libraries && !compilerOptions &&
         !linkerOptions && none(libraryDirs_) && console == SetBool::unset && compress == SetBool::unset &&
         excludeFromBuild == SetBool::unset && buildBitDepth == BuildBitDepth::all &&
         fastMath == SetBool::unset && none(prebuildCommands_) && none(postbuildCommands_) &&
         none(installCommands_);
}

// Starts from a fresh object with everything unset and fills it field by field, so a new option
// has to be added here as well. The watchers are not carried over; the copy starts with its own.
std::unique_ptr<ProjectOptions> ProjectOptions::Copy() const {
  auto o = std::make_unique<ProjectOptions>();
  o->warnings = warnings;
  o->debug = debug;
  o->memoryGuard = memoryGuard;
  o->profile = profile;
  o->noLineNumbers = noLineNumbers;
  o->optimization = optimization;
  o->strictNameSpaces = strictNameSpaces;
  o->targetType = targetType;
  o->console = console;
  o->compress = compress;
  o->excludeFromBuild = excludeFromBuild;
  o->buildBitDepth = buildBitDepth;
  o->fastMath = fastMath;
  o->defaultNameSpace = defaultNameSpace;
  // These members are private with validating setters, and going through them keeps their rules in
  // the copy. No watcher can be registered on the new object yet, so the notifications reach
  // nobody.
  o->setTargetFileName(targetFileName_);
  o->setTargetDirectory(targetDirectory_);
  o->setObjectsDirectory(objectsDirectory_);
  o->preprocessorDefinitions = CopyArrayString(preprocessorDefinitions);
  o->libraries = CopyArrayString(libraries);
  o->compilerOptions = CopyArrayString(compilerOptions);
  o->linkerOptions = CopyArrayString(linkerOptions);
  o->setIncludeDirs(CopyArrayString(includeDirs_));
  o->setLibraryDirs(CopyArrayString(libraryDirs_));
  o->setPrebuildCommands(CopyArrayString(prebuildCommands_));
  o->setPostbuildCommands(CopyArrayString(postbuildCommands_));
  o->setInstallCommands(CopyArrayString(installCommands_));
  return o;
}

// Entries given as Member are tied straight to the field, while those given as Property go through
// the setter, so texts that are read in get validated too. The last argument is the condition for
// writing: whenPresent suits arrays that may be set but empty, whenNotEmpty those that StoreArray
// keeps null instead.
const com::ClassInfo& ProjectOptions::Class() {
  using P = ProjectOptions;
  static const com::ClassInfo& info =
      com::ClassBuilder<P>("ProjectOptions")
          .WriteOnly("allWarnings", &P::setAllWarnings)
          .Member("warnings", &P::warnings, com::whenNotDefault)
          .Member("debug", &P::debug, com::whenNotDefault)
          .Member("memoryGuard", &P::memoryGuard, com::whenNotDefault)
          .Member("profile", &P::profile, com::whenNotDefault)
          .Member("noLineNumbers", &P::noLineNumbers, com::whenNotDefault)
          .Member("optimization", &P::optimization, com::whenNotDefault)
          .Member("preprocessorDefinitions", &P::preprocessorDefinitions, com::whenPresent)
          .Property("includeDirs", &P::includeDirs, &P::setIncludeDirs, com::whenNotEmpty)
          .Member("defaultNameSpace", &P::defaultNameSpace, com::whenPresent)
          .Member("strictNameSpaces", &P::strictNameSpaces, com::whenNotDefault)
          .Member("targetType", &P::targetType, com::whenNotDefault)
          .Property("targetFileName", &P::targetFileName, &P::setTargetFileName, &P::targetFileNameIsSet)
          .Property("targetDirectory", &P::targetDirectory, &P::setTargetDirectory, &P::targetDirectoryIsSet)
          .Property("objectsDirectory", &P::objectsDirectory, &P::setObjectsDirectory, &P::objectsDirectoryIsSet)
          .Member("libraries", &P::libraries, com::whenPresent)
          .Member("compilerOptions", &P::compilerOptions, com::whenPresent)
          .Member("linkerOptions", &P::linkerOptions, com::whenPresent)
          .Property("libraryDirs", &P::libraryDirs, &P::setLibraryDirs, com::whenNotEmpty)
          .Member("console", &P::console, com::whenNotDefault)
          .Member("compress", &P::compress, com::whenNotDefault)
          .Member("excludeFromBuild", &P::excludeFromBuild, com::whenNotDefault)
          .Member("buildBitDepth", &P::buildBitDepth, com::whenNotDefault)
          .Member("fastMath", &P::fastMath, com::whenNotDefault)
          .Property("prebuildCommands", &P::prebuildCommands, &P::setPrebuildCommands, com::whenNotEmpty)
          .Property("postbuildCommands", &P::postbuildCommands, &P::setPostbuildCommands, com::whenNotEmpty)
          .Property("installCommands", &P::installCommands, &P::setInstallCommands, com::whenNotEmpty)
          .Register();
  return info;
}

// ----------------------------------------------------------- PlatformOptions

void PlatformOptions::setOptions(std::unique_ptr<ProjectOptions> options) {
  // The assignment destroys the previous options, so pointers obtained from options() are dead by
  // the time the watchers are told.
  options_ = std::move(options);
  watchers.Notify("options");
}

// Deep copy: the options object is duplicated, never shared. It is stored directly and not through
// setOptions(), so nothing is announced.
std::unique_ptr<PlatformOptions> PlatformOptions::Copy() const {
  auto p = std::make_unique<PlatformOptions>();
  p->name = name;
  if (options_) p->options_ = options_->Copy();
  return p;
}

// options() has a const and a non-const overload, so a lambda picks the const one for reading.
const com::ClassInfo& PlatformOptions::Class() {
  static const com::ClassInfo& info =
      com::ClassBuilder<PlatformOptions>("PlatformOptions")
          .Member("name", &PlatformOptions::name)
          .Property(
              "options", [](const PlatformOptions& p) { return p.options(); }, &PlatformOptions::setOptions,
              &PlatformOptions::optionsIsSet)
          .Register();
  return info;
}

// ------------------------------------------------------------ ProjectConfig

void StorePlatforms(std::optional<PlatformList>& stored, std::optional<PlatformList> given) {
  // Releasing the old array first is harmless to `given`, which owns its elements.
  stored.reset();
  if (!given) return;
  // Null elements go as well. If nothing survives, the result is a present but empty array, not
  // null; AnyPlatformOptionsSet reports false for both.
  std::erase_if(*given, [](const std::unique_ptr<PlatformOptions>& p) { return !p || !p->optionsIsSet(); });
  stored = std::move(given);
}

// Tests the elements again although StorePlatforms has filtered them, since the non-const
// accessors let their options be changed or taken away afterwards.
bool AnyPlatformOptionsSet(const std::optional<PlatformList>& platforms) {
  if (!platforms) return false;
  return std::any_of(platforms->begin(), platforms->end(),
                     [](const std::unique_ptr<PlatformOptions>& p) { return p && p->optionsIsSet(); });
}

// The modified flags are not registered and so stay out of the stored form. The platforms getter
// names a reference as its return type because a list of unique_ptr cannot be copied.
const com::ClassInfo& ProjectConfig::Class() {
  static const com::ClassInfo& info =
      com::ClassBuilder<ProjectConfig>("ProjectConfig")
          .Member("name", &ProjectConfig::name)
          .Property(
              "options", [](const ProjectConfig& c) { return c.options(); }, &ProjectConfig::setOptions,
              &ProjectConfig::optionsIsSet)
          .Property(
              "platforms", [](const ProjectConfig& c) -> const std::optional<PlatformList>& { return c.platforms(); },
              &ProjectConfig::setPlatforms, &ProjectConfig::platformsIsSet)
          .Register();
  return info;
}

}  // namespace vide
