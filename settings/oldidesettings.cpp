/*
 * Reads and writes the older single-file settings, an INI-like text of [section] headers and
 * key=value lines in which a repeated key forms a list. GlobalAppSettings keeps the parsed
 * sections in memory, and its Get and Put methods work on those alone. OldIDESettings::Load parses
 * the file and then copies the entries into typed settings; Save puts the settings back into the
 * same sections and writes them out, so entries it doesn't know survive a load and save. The first
 * compiler configuration is the default one and has fixed sections, while the others have sections
 * named after them.
 */
#include "settings/oldidesettings.h"

#include <charconv>

#include "runtime/sys/atomicfile.h"
#include "runtime/sys/file.h"
#include "settings/idesettings.h"

namespace vide {

namespace {

// Cuts '\r' at the end as well, so that files with CRLF line ends parse alike. The result points
// into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Names are compared exactly, case included. If a file holds two sections of one name, the first
// is found and the second is merely kept and written back.
GlobalAppSettings::Section* GlobalAppSettings::Find(std::string_view name) {
  for (Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

const GlobalAppSettings::Section* GlobalAppSettings::Find(std::string_view name) const {
  for (const Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

// Adds a missing section at the end. Don't hold the reference across another call that may add
// one, since growth can move the sections.
GlobalAppSettings::Section& GlobalAppSettings::Get(std::string_view name) {
  if (Section* s = Find(name)) return *s;
  sections_.push_back(Section{std::string(name), {}});
  return sections_.back();
}

// Parses into a local list and replaces sections_ only after the last line was accepted, so a
// failed load leaves the earlier contents intact.
SettingsResult GlobalAppSettings::LoadFile(std::string_view path) {
  if (!vardo::sys::FileExists(path)) return SettingsResult::fileNotFound;
  std::optional<std::string> text = vardo::sys::FileReadAll(path);
  if (!text) return SettingsResult::error;
  std::vector<Section> sections;
  Section* current = nullptr;
  std::string_view rest(*text);
  while (!rest.empty()) {
    std::size_t eol = rest.find('\n');
    std::string_view line = Trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    // Comments are recognised only as whole lines: in "a=1 # x" the value is "1 # x".
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return SettingsResult::notParsable;
      sections.push_back(Section{std::string(Trim(line.substr(1, line.size() - 2))), {}});
      // Taken anew after each push_back, because growing the vector may move the sections and
      // leave an older pointer dangling.
      current = &sections.back();
      continue;
    }
    // Only the first '=' separates, so "a=b=c" gives the key "a" and the value "b=c". A line
    // without '=', or an entry ahead of the first section header, rejects the whole file.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !current) return SettingsResult::notParsable;
    current->entries.emplace_back(std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
  }
  sections_ = std::move(sections);
  return SettingsResult::success;
}

// Writes the sections in their stored order with a blank line after each. Comments from a loaded
// file are not written, as LoadFile doesn't keep them.
bool GlobalAppSettings::SaveFile(std::string_view path) const {
  std::string text;
  for (const Section& s : sections_) {
    text += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) text += k + "=" + v + "\n";
    text += "\n";
  }
  return vardo::sys::AtomicWriteFile(path, text);
}

// The first entry wins when a key is repeated. A key with nothing after '=' gives an empty text,
// which differs from the unset result for a missing key.
std::optional<std::string> GlobalAppSettings::GetGlobalValue(std::string_view section, std::string_view key) const {
  if (const Section* s = Find(section))
    for (const auto& [k, v] : s->entries)
      if (k == key) return v;
  return std::nullopt;
}

// Collects the repeated entries of a key in file order, leaving out empty ones.
std::vector<std::string> GlobalAppSettings::GetGlobalValues(std::string_view section, std::string_view key) const {
  std::vector<std::string> values;
  if (const Section* s = Find(section))
    for (const auto& [k, v] : s->entries)
      if (k == key && !v.empty()) values.push_back(v);
  return values;
}

std::optional<int> GlobalAppSettings::GetGlobalInt(std::string_view section, std::string_view key) const {
  std::optional<std::string> v = GetGlobalValue(section, key);
  if (!v) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole value must be a number that fits an int: "8" gives 8, while "8x", an empty text and
  // an overflowing number all count as unset.
  if (ec != std::errc() || end != v->data() + v->size()) return std::nullopt;
  return n;
}

void GlobalAppSettings::PutGlobalValue(std::string_view section, std::string_view key,
                                       std::optional<std::string_view> value) {
  Section& s = Get(section);
  // Removes every entry of the key, so a former list shrinks to one value. The new entry goes to
  // the end of the section, not to the old place.
  std::erase_if(s.entries, [&](const auto& e) { return e.first == key; });
  // an unset value is left out: reading it back gives the default; a line
  // break would start a key of its own
  if (value && value->find('\n') == std::string_view::npos) s.entries.emplace_back(std::string(key), std::string(*value));
}

void GlobalAppSettings::PutGlobalValues(std::string_view section, std::string_view key,
                                        const std::vector<std::string>& values) {
  Section& s = Get(section);
  // The old list goes first, so an empty `values` clears the key; otherwise the old and new
  // entries would add up.
  std::erase_if(s.entries, [&](const auto& e) { return e.first == key; });
  for (const std::string& v : values)
    if (v.find('\n') == std::string::npos) s.entries.emplace_back(std::string(key), v);
}

void GlobalAppSettings::PutGlobalInt(std::string_view section, std::string_view key, int value) {
  PutGlobalValue(section, key, std::to_string(value));
}

// ---------------------------------------------------------------------------

SettingsResult OldIDESettings::Load(std::string_view path) {
  SettingsResult r = LoadFile(path);
  if (r != SettingsResult::success) return r;

  // Reached only after a successful parse, so a failed load keeps the present configurations. The
  // default must be added first, since Save treats index 0 as the default and finds the others
  // from index 1.
  compilerConfigs.Free();
  auto def = MakeDefaultCompiler(defaultCompilerName, true);
  compilerConfigs.Add(def);
  const std::vector<std::string> names = GetGlobalValues("Compilers", "Configs");
  def->setIncludeDirs(GetGlobalValues("Directories", "Include Files"));
  def->setLibraryDirs(GetGlobalValues("Directories", "Library Files"));
  def->setExecutableDirs(GetGlobalValues("Directories", "Executable Files"));

  auto orDefault = [](std::optional<std::string> v, const char* d) {
    return v && !v->empty() ? *v : std::string(d);
  };
  for (const std::string& name : names) {
    if (name.empty()) continue;
    auto c = std::make_shared<CompilerConfig>();
    c->setName(name);
    // A configuration named "Foo" is read from "Foo Compiler Config" and "Foo Directories"; the
    // second holds its search paths.
    const std::string section = name + " Compiler Config";
    Platform p = vardo::com::PlatformFromName(GetGlobalValue(section, "Target Platform").value_or(""));
    // An unrecognised platform name falls back to the platform the IDE runs on.
    c->targetPlatform = p == Platform::unknown ? vardo::com::HostPlatform() : p;
    c->setMakeCommand(orDefault(GetGlobalValue(section, "Make Command"), makeDefaultCommand));
    c->setVxpCommand(orDefault(GetGlobalValue(section, "VXP Command"), vxpDefaultCommand));
    c->setVxcCommand(orDefault(GetGlobalValue(section, "VXC Command"), vxcDefaultCommand));
    c->setVxsCommand(orDefault(GetGlobalValue(section, "VXS Command"), vxsDefaultCommand));
    c->setVakCommand(orDefault(GetGlobalValue(section, "VAK Command"), vakDefaultCommand));
    c->setCppCommand(orDefault(GetGlobalValue(section, "C Preprocessor Command"), cppDefaultCommand));
    c->setCcCommand(orDefault(GetGlobalValue(section, "C Compiler Command"), ccDefaultCommand));
    c->setCxxCommand(orDefault(GetGlobalValue(section, "C++ Compiler Command"), cxxDefaultCommand));
    const std::string dirs = name + " Directories";
    c->setIncludeDirs(GetGlobalValues(dirs, "Include Files"));
    c->setLibraryDirs(GetGlobalValues(dirs, "Library Files"));
    c->setExecutableDirs(GetGlobalValues(dirs, "Executable Files"));
    compilerConfigs.Add(std::move(c));
  }

  recentFiles = GetGlobalValues("Recent", "Files");
  recentProjects = GetGlobalValues("Recent", "Projects");
  ideFileDialogLocation = GetGlobalValue("FileOpenLocations", "Files");
  ideProjectFileDialogLocation = GetGlobalValue("FileOpenLocations", "Projects");
  // A missing or malformed number keeps the flag's present value, unlike the text settings above,
  // which become unset. Any number but 0 means true.
  if (auto v = GetGlobalInt("Editing", "UseFreeCaret")) useFreeCaret = *v != 0;
  if (auto v = GetGlobalInt("Editing", "CaretFollowsScrolling")) caretFollowsScrolling = *v != 0;
  if (auto v = GetGlobalInt("Editing", "ShowLineNumbers")) showLineNumbers = *v != 0;
  // The job count belongs to the default configuration. Values below 1 are raised, so 0 and -4
  // both give 1.
  if (auto v = GetGlobalInt("Building", "NumParallelJobs")) def->numJobs = *v < 1 ? 1 : *v;
  displayDriver = GetGlobalValue("View", "DisplayDriver");
  docDir = GetGlobalValue("Kestrova", "Files");
  auto dirOrDefault = [](std::optional<std::string> v) {
    return v && !v->empty() ? *v : std::string(defaultObjDirExpression);
  };
  setProjectDefaultTargetDir(dirOrDefault(GetGlobalValue("Project Options", "Default Target Directory")));
  setProjectDefaultIntermediateObjDir(
      dirOrDefault(GetGlobalValue("Project Options", "Default Intermediate Objects Directory")));
  return SettingsResult::success;
}

// Changes the sections in memory before writing, and they stay changed if the write fails.
// Sections of a configuration that has left the list remain in the file, but Load passes over them
// because "Configs" no longer names them.
bool OldIDESettings::Save(std::string_view path) {
  if (!compilerConfigs.empty()) {
    const auto& def = compilerConfigs[0];
    PutGlobalValues("Directories", "Include Files", def->includeDirs());
    PutGlobalValues("Directories", "Library Files", def->libraryDirs());
    PutGlobalValues("Directories", "Executable Files", def->executableDirs());
  }
  PutGlobalValues("Recent", "Files", recentFiles);
  PutGlobalValues("Recent", "Projects", recentProjects);
  PutGlobalValue("FileOpenLocations", "Files", ideFileDialogLocation);
  PutGlobalValue("FileOpenLocations", "Projects", ideProjectFileDialogLocation);
  PutGlobalInt("Editing", "UseFreeCaret", useFreeCaret);
  PutGlobalInt("Editing", "CaretFollowsScrolling", caretFollowsScrolling);
  PutGlobalInt("Editing", "ShowLineNumbers", showLineNumbers);
  PutGlobalInt("Building", "NumParallelJobs", compilerConfigs.empty() ? 1 : compilerConfigs[0]->numJobs);
  PutGlobalValue("View", "DisplayDriver", displayDriver);
  PutGlobalValue("Kestrova", "Files", docDir);
  // An unset directory removes its key, and the next Load then takes defaultObjDirExpression.
  PutGlobalValue("Project Options", "Default Target Directory", projectDefaultTargetDir_);
  PutGlobalValue("Project Options", "Default Intermediate Objects Directory", projectDefaultIntermediateObjDir_);
  std::vector<std::string> names;
  // Starts at 1 because Load creates the default itself. A list of Default, A and B is written as
  // "Configs=A" and "Configs=B".
  for (std::size_t i = 1; i < compilerConfigs.size(); ++i) names.push_back(std::string(compilerConfigs[i]->nameText()));
  PutGlobalValues("Compilers", "Configs", names);
  for (std::size_t i = 1; i < compilerConfigs.size(); ++i) {
    const CompilerConfig& c = *compilerConfigs[i];
    // Without a name there is no section to write to, and Load would drop the empty "Configs"
    // entry anyway.
    if (c.nameText().empty()) continue;
    const std::string section = std::string(c.nameText()) + " Compiler Config";
    PutGlobalValue(section, "Target Platform", vardo::com::PlatformName(c.targetPlatform));
    PutGlobalValue(section, "Make Command", c.makeCommand());
    PutGlobalValue(section, "VXP Command", c.vxpCommand());
    PutGlobalValue(section, "VXC Command", c.vxcCommand());
    PutGlobalValue(section, "VXS Command", c.vxsCommand());
    PutGlobalValue(section, "VAK Command", c.vakCommand());
    PutGlobalValue(section, "C Preprocessor Command", c.cppCommand());
    PutGlobalValue(section, "C Compiler Command", c.ccCommand());
    PutGlobalValue(section, "C++ Compiler Command", c.cxxCommand());
    const std::string dirs = std::string(c.nameText()) + " Directories";
    PutGlobalValues(dirs, "Include Files", c.includeDirs());
    PutGlobalValues(dirs, "Library Files", c.libraryDirs());
    PutGlobalValues(dirs, "Executable Files", c.executableDirs());
  }
  return SaveFile(path);
}

}  // namespace vide
