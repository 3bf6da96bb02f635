#pragma once
// Compiler configurations: one named toolchain and how to drive it, and the list
// of them that the workspace, the build and the debugger look up by name.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/com/types.h"
#include "settings/namedstring.h"

namespace vide {

using OptText = std::optional<std::string>;
using TextArg = std::optional<std::string_view>;

// ---------------------------------------------------------------- CompilerType
enum class CompilerType : int { gcc = 0, tcc = 1, pcc = 2, vs8 = 3, vs9 = 4, vs10 = 5 };
inline constexpr int compilerTypeCount = 6;

// The one place that selects a text form: fieldData 0 short name, 1 long name,
// 2 version, 3 year, 4 project file extension, 5 solution file version.
// A value outside the table or an unknown field gives null; when `shortName`
// is given the short name is copied into it.
const char* CompilerType_OnGetString(int value, std::string* shortName, int fieldData);

const char* CompilerTypeShortName(CompilerType t);
// The untranslated long name; the translated ones live in the settings module.
const char* CompilerTypeLongName(CompilerType t);
const char* CompilerTypeVersionString(CompilerType t);
const char* CompilerTypeYearString(CompilerType t);
const char* CompilerTypeProjectFileExtension(CompilerType t);
const char* CompilerTypeSolutionFileVersionString(CompilerType t);
bool CompilerTypeIsVC(CompilerType t);
// Case-insensitive match with the short names; null or unknown gives gcc.
CompilerType CompilerTypeFromString(TextArg text);
// A stored number outside the table gives gcc.
CompilerType CompilerTypeFromValue(int value);

// Registered as "CompilerType" with the names gcc, tcc, pcc, vs8, vs9, vs10.
const vardo::com::EnumInfo& EnumInfoOf(CompilerType);

enum class DirTypes : int { includes = 0, libraries = 1, executables = 2 };

using vardo::com::Platform;

inline constexpr const char* vxpDefaultCommand = "vxp";
inline constexpr const char* vxcDefaultCommand = "vxc";
inline constexpr const char* vxsDefaultCommand = "vxs";
inline constexpr const char* vakDefaultCommand = "vak";
inline constexpr const char* cppDefaultCommand = "gcc";
inline constexpr const char* ccDefaultCommand = "gcc";
inline constexpr const char* cxxDefaultCommand = "g++";
inline constexpr const char* arDefaultCommand = "ar";
inline constexpr const char* objectDefaultFileExt = "o";
inline constexpr const char* outputDefaultFileExt = "";
inline constexpr const char* defaultCompilerName = "Default";
// The make program of the built-in configuration on this host.
inline constexpr const char* makeDefaultCommand = "make";

// -------------------------------------------------------------- CompilerConfig
#define VIDE_TEXT_PROPERTY(member, Setter)                                  \
 public:                                                                    \
  const OptText& member() const { return member##_; }                       \
  void Setter(TextArg v) { member##_ = StoreNonEmpty(v); }                  \
  bool member##IsSet() const { return member##_ && !member##_->empty(); }   \
                                                                            \
 private:                                                                   \
  OptText member##_;

#define VIDE_LIST_PROPERTY(Type, member, Setter)                            \
 public:                                                                    \
  const std::vector<Type>& member() const { return member##_; }             \
  std::vector<Type>& member##Ref() { return member##_; }                    \
  /* takes its own copy first, so setting a list to itself keeps it */      \
  void Setter(std::vector<Type> v) { member##_ = std::move(v); }            \
  bool member##IsSet() const { return !member##_.empty(); }                 \
                                                                            \
 private:                                                                   \
  std::vector<Type> member##_;

class CompilerConfig {
 public:
  static const vardo::com::ClassInfo& Class();

  static OptText StoreNonEmpty(TextArg v) {
    return v && !v->empty() ? OptText(std::string(*v)) : std::nullopt;
  }

  // 1: the name is also the base name of the configuration's file; the empty
  // name is kept as given.
  const OptText& name() const { return name_; }
  void setName(TextArg v) { name_ = v ? OptText(std::string(*v)) : std::nullopt; }
  // "" for no name
  std::string_view nameText() const { return name_ ? std::string_view(*name_) : std::string_view(); }

 private:
  OptText name_;

 public:

  // 2-5, 21, 22, 27, 28: plain data members
  bool readOnly = false;
  // The IDE's own runtime library folder, given to the built-in
  // configuration in memory (never stored): a target that links one of its
  // libraries gets it as its run path, any other target none.
  std::string runtimeLibraryDir;
  CompilerType type = CompilerType::gcc;
  Platform targetPlatform = Platform::unknown;
  int numJobs = 1;

  VIDE_TEXT_PROPERTY(makeCommand, setMakeCommand)
  VIDE_TEXT_PROPERTY(vxpCommand, setVxpCommand)
  VIDE_TEXT_PROPERTY(vxcCommand, setVxcCommand)
  VIDE_TEXT_PROPERTY(vxsCommand, setVxsCommand)
  VIDE_TEXT_PROPERTY(vakCommand, setVakCommand)
  VIDE_TEXT_PROPERTY(cppCommand, setCppCommand)
  VIDE_TEXT_PROPERTY(ccCommand, setCcCommand)
  VIDE_TEXT_PROPERTY(cxxCommand, setCxxCommand)
  VIDE_TEXT_PROPERTY(arCommand, setArCommand)
  VIDE_TEXT_PROPERTY(ldCommand, setLdCommand)

 public:
  // 16: reads "o" when unset; "o" itself is not worth writing
  std::string objectFileExt() const { return objectFileExt_ && !objectFileExt_->empty() ? *objectFileExt_ : objectDefaultFileExt; }
  const OptText& objectFileExtStored() const { return objectFileExt_; }
  void setObjectFileExt(TextArg v) { objectFileExt_ = StoreNonEmpty(v); }
  bool objectFileExtIsSet() const { return objectFileExt_ && !objectFileExt_->empty() && *objectFileExt_ != objectDefaultFileExt; }

 private:
  OptText objectFileExt_;

  VIDE_TEXT_PROPERTY(staticLibFileExt, setStaticLibFileExt)
  VIDE_TEXT_PROPERTY(sharedLibFileExt, setSharedLibFileExt)
  VIDE_TEXT_PROPERTY(executableFileExt, setExecutableFileExt)
  VIDE_TEXT_PROPERTY(executableLauncher, setExecutableLauncher)

 public:
  bool ccacheEnabled = false;
  bool distccEnabled = false;
  // 23: always true; kept so older files that carry it still read
  bool supportsBitDepth() const { return true; }
  void setSupportsBitDepth(bool) {}

  VIDE_TEXT_PROPERTY(distccHosts, setDistccHosts)
  VIDE_TEXT_PROPERTY(gnuToolchainPrefix, setGnuToolchainPrefix)
  VIDE_TEXT_PROPERTY(sysroot, setSysroot)

 public:
  bool resourcesDotVak = false;
  bool noStripTarget = false;

  VIDE_LIST_PROPERTY(std::string, includeDirs, setIncludeDirs)
  VIDE_LIST_PROPERTY(std::string, libraryDirs, setLibraryDirs)
  VIDE_LIST_PROPERTY(std::string, executableDirs, setExecutableDirs)
  VIDE_LIST_PROPERTY(NamedString, environmentVars, setEnvironmentVars)
  VIDE_LIST_PROPERTY(std::string, prepDirectives, setPrepDirectives)
  VIDE_LIST_PROPERTY(std::string, excludeLibs, setExcludeLibs)
  VIDE_LIST_PROPERTY(std::string, VxcompilerFlags, setVxcompilerFlags)
  VIDE_LIST_PROPERTY(std::string, compilerFlags, setCompilerFlags)
  VIDE_LIST_PROPERTY(std::string, cxxFlags, setCxxFlags)
  VIDE_LIST_PROPERTY(std::string, linkerFlags, setLinkerFlags)

 public:
  // 39-41: older key names, read into the current members and never written
  const OptText& gccPrefix() const { return gnuToolchainPrefix_; }
  void setGccPrefix(TextArg v) { setGnuToolchainPrefix(v); }
  const OptText& execPrefixCommand() const { return executableLauncher_; }
  void setExecPrefixCommand(TextArg v) { setExecutableLauncher(v); }
  const OptText& outputFileExt() const { return executableFileExt_; }
  void setOutputFileExt(TextArg v) { setExecutableFileExt(v); }

  // 42
  bool hasDocumentOutput() const;

  std::vector<std::string>& DirsRef(DirTypes t);

  std::shared_ptr<CompilerConfig> Copy() const { return std::make_shared<CompilerConfig>(*this); }
  // 0 when equal in every compared member (readOnly is not compared), else the
  // sign of the first member that differs.
  int OnCompare(const CompilerConfig& other) const;

  // Puts values that came from a file back into range: fewer than one job, an
  // unknown type or target platform fall back to the construction values.
  void ValidateReadValues();
};

#undef VIDE_TEXT_PROPERTY
#undef VIDE_LIST_PROPERTY

// The built-in configuration: on this host it runs make and targets linux.
std::shared_ptr<CompilerConfig> MakeDefaultCompiler(std::string_view name, bool readOnly);

// ------------------------------------------------------------- CompilerConfigs
class CompilerConfigs {
 public:
  using Item = std::shared_ptr<CompilerConfig>;

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& operator[](std::size_t i) const { return items_[i]; }
  void Add(Item c) { items_.push_back(std::move(c)); }
  void Insert(std::size_t at, Item c) { items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(c)); }
  void Remove(std::size_t at) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at)); }
  void Free() { items_.clear(); }
  std::vector<Item>& items() { return items_; }
  const std::vector<Item>& items() const { return items_; }

  // The first configuration named exactly so ("Default" for an empty name),
  // else the first of the list, else null.
  Item GetCompilerConfigByName(std::string_view name) const;
  // Makes sure a "Default" (or another fallback) exists and that every
  // configuration has its Vx and C tool commands.
  void FillMissingDefaults();
  // Names of this list's configurations that are new or differ from their
  // namesake in `other`.
  std::set<std::string> CollectChangedNames(const CompilerConfigs& other) const;
  // A deep copy: working copies for the settings dialog.
  CompilerConfigs Copy() const;

 private:
  std::vector<Item> items_;
};

// The compiler's name as make sees it: camel-cased, with every character
// make or a file name cannot carry plainly (blanks, '#', '$', ':', '%',
// quotes, parentheses, ...) turned into '_'. "New Compiler" -> "new_Compiler".
// The one form used in the .cf file name, in COMPILER= on make's command
// line and, through COMPILER, in COMPILER_SUFFIX.
std::string CompilerNameForMake(std::string_view compilerName);

}  // namespace vide
