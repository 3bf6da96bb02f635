/*
 * Translates compiler types to and from text through one table, and compares, repairs, builds and
 * looks up compiler configurations. A type's numeric value is its row index in that table, so the
 * rows must follow the order of the enum. OnCompare is the single definition of "differs", and
 * CollectChangedNames builds on it to tell which entries of an edited list changed.
 * FillMissingDefaults and MakeDefaultCompiler draw on the same default command constants, so a
 * repaired configuration and a fresh one agree on those tools.
 */
#include "settings/compilerconfig.h"

#include <algorithm>
#include <array>
#include <strings.h>

#include "runtime/sys/pathtext.h"

namespace vide {

namespace {

struct CompilerTypeRow {
  const char* shortName;
  const char* longName;
  const char* version;
  const char* year;
  const char* projectExt;
  const char* solutionVersion;
};

// Row i describes the CompilerType with value i: row 4 is vs9. A new type needs its row at the
// same position and a larger compilerTypeCount, and CompilerTypeIsVC tests these numbers too.
constexpr std::array<CompilerTypeRow, compilerTypeCount> compilerTypeTable{{
    {"GCC", "GNU Compiler Collection (GCC) / GNU Make", "", "", "", ""},
    {"TCC", "Tiny C Compiler / GNU Make", "", "", "", ""},
    {"PCC", "Portable C Compiler / GNU Make", "", "", "", ""},
    {"VS8", "Microsoft Visual Studio 2005 (8.0) Compiler", "8.00", "2005", "vcproj", "9.00"},
    {"VS9", "Microsoft Visual Studio 2008 (9.0) Compiler", "9.00", "2008", "vcproj", "10.00"},
    {"VS10", "Microsoft Visual Studio 2010 (10.0) Compiler", "10.00", "2010", "vcxproj", "11.00"},
}};

// Unset sorts before any text, even the empty one: unset against "" gives -1, and two unset values
// give 0. The result is clamped to -1, 0 or 1.
int CompareText(const OptText& a, const OptText& b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  int c = a->compare(*b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int CompareValue(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

const char* CompilerType_OnGetString(int value, std::string* shortName, int fieldData) {
  // Checked before the cast to size_t, where -1 would become a huge index. On this path shortName
  // is left untouched.
  if (value < 0 || value >= compilerTypeCount) return nullptr;
  const CompilerTypeRow& row = compilerTypeTable[static_cast<std::size_t>(value)];
  if (shortName) *shortName = row.shortName;
  switch (fieldData) {
    case 0: return row.shortName;
    case 1: return row.longName;
    case 2: return row.version;
    case 3: return row.year;
    case 4: return row.projectExt;
    case 5: return row.solutionVersion;
    default: return nullptr;
  }
}

// A value from outside the table gives null here and in the wrappers below. The pointers refer to
// string literals, so callers never free them.
const char* CompilerTypeShortName(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 0); }
const char* CompilerTypeLongName(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 1); }
const char* CompilerTypeVersionString(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 2); }
const char* CompilerTypeYearString(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 3); }
const char* CompilerTypeProjectFileExtension(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 4); }
const char* CompilerTypeSolutionFileVersionString(CompilerType t) { return CompilerType_OnGetString(static_cast<int>(t), nullptr, 5); }

bool CompilerTypeIsVC(CompilerType t) {
  int v = static_cast<int>(t);
  return v >= 3 && v <= 5;
}

CompilerType CompilerTypeFromString(TextArg text) {
  if (!text) return CompilerType::gcc;
  for (int i = 0; i < compilerTypeCount; ++i) {
    std::string_view s = compilerTypeTable[static_cast<std::size_t>(i)].shortName;
    // Equal lengths are required first: this keeps "vs1" from matching "VS10" and bounds the read
    // of a view that need not end in a null byte.
    if (s.size() == text->size() && strncasecmp(s.data(), text->data(), s.size()) == 0)
      return static_cast<CompilerType>(i);
  }
  return CompilerType::gcc;
}

CompilerType CompilerTypeFromValue(int value) {
  return value >= 0 && value < compilerTypeCount ? static_cast<CompilerType>(value) : CompilerType::gcc;
}


// ---------------------------------------------------------------------------

bool CompilerConfig::hasDocumentOutput() const {
  if (!executableFileExt_) return false;
  const std::string& e = *executableFileExt_;
  return strcasecmp(e.c_str(), "htm") == 0 || strcasecmp(e.c_str(), "html") == 0;
}

// Gives the live list, so a caller's assignment changes the configuration at once. A value outside
// the enum ends up at the include folders.
std::vector<std::string>& CompilerConfig::DirsRef(DirTypes t) {
  switch (t) {
    case DirTypes::libraries: return libraryDirs_;
    case DirTypes::executables: return executableDirs_;
    case DirTypes::includes: break;
  }
  return includeDirs_;
}

// Works like a chain of sort keys: each helper acts only while r is still 0, so the first
// difference fixes the result. With types gcc and tcc it is -1 whatever the rest holds. A new
// member must be added here, or CollectChangedNames will miss changes to it.
int CompilerConfig::OnCompare(const CompilerConfig& b) const {
  const CompilerConfig& a = *this;
  int r = 0;
  auto value = [&r](auto x, auto y) {
    if (r == 0) r = CompareValue(x, y);
  };
  auto text = [&r](const OptText& x, const OptText& y) {
    if (r == 0) r = CompareText(x, y);
  };
  auto list = [&r](const auto& x, const auto& y) {
    if (r != 0) return;
    // Element by element, with the shorter list first when it is a prefix: {"a"} against {"a",
    // "b"} gives -1. Order counts, so swapping two different folders is a difference.
    auto c = x <=> y;
    r = c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  value(static_cast<int>(a.type), static_cast<int>(b.type));
  value(static_cast<int>(a.targetPlatform), static_cast<int>(b.targetPlatform));
  value(a.numJobs, b.numJobs);
  value(a.ccacheEnabled, b.ccacheEnabled);
  value(a.distccEnabled, b.distccEnabled);
  value(a.resourcesDotVak, b.resourcesDotVak);
  value(a.noStripTarget, b.noStripTarget);

  text(a.name_, b.name_);
  text(a.vxpCommand_, b.vxpCommand_);
  text(a.vxcCommand_, b.vxcCommand_);
  text(a.vxsCommand_, b.vxsCommand_);
  text(a.vakCommand_, b.vakCommand_);
  text(a.cppCommand_, b.cppCommand_);
  text(a.ccCommand_, b.ccCommand_);
  text(a.cxxCommand_, b.cxxCommand_);
  text(a.ldCommand_, b.ldCommand_);
  text(a.arCommand_, b.arCommand_);
  text(a.objectFileExt_, b.objectFileExt_);
  text(a.staticLibFileExt_, b.staticLibFileExt_);
  text(a.sharedLibFileExt_, b.sharedLibFileExt_);
  text(a.executableFileExt_, b.executableFileExt_);
  text(a.makeCommand_, b.makeCommand_);
  text(a.executableLauncher_, b.executableLauncher_);
  text(a.distccHosts_, b.distccHosts_);
  text(a.gnuToolchainPrefix_, b.gnuToolchainPrefix_);
  text(a.sysroot_, b.sysroot_);

  list(a.includeDirs_, b.includeDirs_);
  list(a.libraryDirs_, b.libraryDirs_);
  list(a.executableDirs_, b.executableDirs_);
  list(a.environmentVars_, b.environmentVars_);
  list(a.prepDirectives_, b.prepDirectives_);
  list(a.excludeLibs_, b.excludeLibs_);
  list(a.cxxFlags_, b.cxxFlags_);
  list(a.VxcompilerFlags_, b.VxcompilerFlags_);
  list(a.compilerFlags_, b.compilerFlags_);
  list(a.linkerFlags_, b.linkerFlags_);
  return r;
}

void CompilerConfig::ValidateReadValues() {
  if (numJobs < 1) numJobs = 1;
  type = CompilerTypeFromValue(static_cast<int>(type));
  int p = static_cast<int>(targetPlatform);
  if (p < 0 || p > static_cast<int>(Platform::macos)) targetPlatform = Platform::unknown;
}

std::shared_ptr<CompilerConfig> MakeDefaultCompiler(std::string_view name, bool readOnly) {
  auto c = std::make_shared<CompilerConfig>();
  c->setName(name);
  c->readOnly = readOnly;
  c->type = CompilerType::gcc;
  c->targetPlatform = vardo::com::HostPlatform();
  c->numJobs = 1;
  c->setMakeCommand(makeDefaultCommand);
  c->setVxpCommand(vxpDefaultCommand);
  c->setVxcCommand(vxcDefaultCommand);
  c->setVxsCommand(vxsDefaultCommand);
  c->setVakCommand(vakDefaultCommand);
  c->setCppCommand(cppDefaultCommand);
  c->setCcCommand(ccDefaultCommand);
  c->setCxxCommand(cxxDefaultCommand);
  c->setArCommand(arDefaultCommand);
  return c;
}

// ---------------------------------------------------------------------------

CompilerConfigs::Item CompilerConfigs::GetCompilerConfigByName(std::string_view name) const {
  if (name.empty()) name = defaultCompilerName;
  for (const Item& c : items_)
    if (c->name() && *c->name() == name) return c;
  return items_.empty() ? nullptr : items_.front();
}

void CompilerConfigs::FillMissingDefaults() {
  // The lookup falls back to the first entry, so it gives null only for an empty list; a list that
  // has other entries but no "Default" gets none inserted.
  if (!GetCompilerConfigByName(defaultCompilerName)) Insert(0, MakeDefaultCompiler(defaultCompilerName, true));
  for (const Item& c : items_) {
    // Only unset commands are filled, so a chosen one survives. makeCommand and ldCommand are not
    // touched.
    if (!c->vxpCommandIsSet()) c->setVxpCommand(vxpDefaultCommand);
    if (!c->vxcCommandIsSet()) c->setVxcCommand(vxcDefaultCommand);
    if (!c->vxsCommandIsSet()) c->setVxsCommand(vxsDefaultCommand);
    if (!c->vakCommandIsSet()) c->setVakCommand(vakDefaultCommand);
    if (!c->cppCommandIsSet()) c->setCppCommand(cppDefaultCommand);
    if (!c->ccCommandIsSet()) c->setCcCommand(ccDefaultCommand);
    if (!c->cxxCommandIsSet()) c->setCxxCommand(cxxDefaultCommand);
    if (!c->arCommandIsSet()) c->setArCommand(arDefaultCommand);
  }
}

std::set<std::string> CompilerConfigs::CollectChangedNames(const CompilerConfigs& other) const {
  std::set<std::string> names;
  for (const Item& a : items_) {
    const CompilerConfig* b = nullptr;
    for (const Item& o : other.items_)
      if (o->name() == a->name()) {
        b = o.get();
        break;
      }
    // An entry that exists only in `other` is not reported. A renamed one appears under its new
    // name, and one without a name as "".
    if (!b || a->OnCompare(*b) != 0) names.insert(std::string(a->nameText()));
  }
  return names;
}

CompilerConfigs CompilerConfigs::Copy() const {
  CompilerConfigs copy;
  // Copying items_ itself would only share the pointers, and edits would reach the original.
  for (const Item& c : items_) copy.Add(c->Copy());
  return copy;
}

std::string CompilerNameForMake(std::string_view compilerName) {
  std::string name = vardo::sys::CamelCase(compilerName);
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Tested by ASCII range, so the locale plays no part. Each byte is replaced on its own: a
    // two-byte UTF-8 letter still present here becomes "__".
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == '+';
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace vide
