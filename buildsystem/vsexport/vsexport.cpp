/*
 * Turns a project into the text of a Visual Studio solution and of a Visual C++ project, then
 * hands each finished text to the atomic writer. Because the text is complete before any writing
 * starts, a refused name never touches the disk. One VCProjectWriter travels through the
 * configuration printer and the tree walk; its text and indentation are their shared state, so
 * each step must close the levels it opens. The file tree is walked once per filter group, and a
 * file gets a block for a configuration only where it departs from the general settings.
 */
#include "buildsystem/vsexport/vsexport.h"

#include <array>

#include "project/direxpression.h"
#include "project/node.h"
#include "project/project.h"
#include "runtime/com/objectmodel.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "settings/compilerconfig.h"
#include "runtime/sys/text.h"

namespace sys = vardo::sys;
namespace com = vardo::com;

namespace vide {

namespace {

std::string Tr(const char* text) { return sys::GetTranslatedString(text); }

// The table entries carry no leading dot, so `ext` must come without one too: "CPP" matches "cpp",
// ".cpp" would not.
template <std::size_t N>
bool InList(std::string_view ext, const std::array<std::string_view, N>& list) {
  for (std::string_view e : list)
    if (vardo::sys::EqualsNoCase(ext, e)) return true;
  return false;
}

// These tables decide the group of a file. No extension stands in two of them, so the order in
// which they are searched does not matter. The array size must equal the number of entries: a
// larger one would leave empty entries at the end, and those would match an empty extension.
constexpr std::array<std::string_view, 10> sourceExtensions = {"cpp", "c",   "cxx", "def", "odl",
                                                               "idl", "hpj", "bat", "asm", "asmx"};
constexpr std::array<std::string_view, 7> headerExtensions = {"h", "hpp", "hxx", "hm", "inl", "inc", "xsd"};
constexpr std::array<std::string_view, 18> resourceExtensions = {
    "rc", "ico", "cur", "bmp", "dlg", "rc2", "rct", "bin", "rgs",
    "gif", "jpg", "jpeg", "jpe", "resx", "tiff", "tif", "png", "wav"};

// The configuration values of one Configuration element.
struct ConfigValues {
  // Stays unset when neither the configuration nor the project gives a value; PrintConfiguration
  // then treats it as not true.
  SetBool console = SetBool::unset;
  SetBool debug = SetBool::unset;
  OptimizationStrategy optimization = OptimizationStrategy::none;
  TargetTypes targetType = TargetTypes::executable;
  // Held without the final extension, which PrintConfiguration appends. Empty when neither level
  // names a file.
  std::string targetFileName;
};

// Resolves each value with the configuration first and the project second: when the configuration
// leaves `debug` unset and the project says true, the result is true. Either options pointer may
// be null. The optimization and the target type come from the project's own getters, which are
// given the configuration.
ConfigValues ValuesOf(const Project& project, const ProjectConfig& config) {
  ConfigValues v;
  const ProjectOptions* c = config.options();
  const ProjectOptions* p = project.options();
  v.console = c && c->console != SetBool::unset ? c->console : p ? p->console : SetBool::unset;
  v.debug = c && c->debug != SetBool::unset ? c->debug : p ? p->debug : SetBool::unset;
  v.optimization = project.GetOptimization(&config);
  v.targetType = project.GetTargetType(&config);
  if (c && c->targetFileName()) v.targetFileName = *c->targetFileName();
  else if (p && p->targetFileName()) v.targetFileName = *p->targetFileName();
  return v;
}

// An absent list adds nothing. Order and duplicates are kept, so the caller's sequence of calls
// decides the search order of the folders.
void AppendSystemPaths(StringArray& out, const OptStrings& in) {
  if (!in) return;
  for (const std::string& s : *in) out.push_back(sys::CopySystemPath(s));
}

// Takes the entries as they are, without the path conversion of AppendSystemPaths, because it
// serves definitions and library names.
void AppendCopies(StringArray& out, const OptStrings& in) {
  if (!in) return;
  out.insert(out.end(), in->begin(), in->end());
}

// The separator stands between items, the suffix behind every item: {"user32", "gdi32"} with " "
// and ".lib" gives "user32.lib gdi32.lib". An empty list gives an empty text, so callers test for
// that before they write an attribute.
std::string JoinList(const StringArray& items, std::string_view separator, std::string_view suffix = {}) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
    out += suffix;
  }
  return out;
}

// A file is left out of the exported tree only when no configuration builds it.
bool ExcludedInEveryConfiguration(const Project& prj, const ProjectNode& node) {
  // Without configurations the loop below would find no objection and report every file as
  // excluded, so the project's own config() decides instead.
  if (prj.configurations.empty()) return node.IsExcludedOnAllPlatforms(prj.config());
  for (const auto& c : prj.configurations)
    if (!node.IsExcludedOnAllPlatforms(c.get())) return false;
  return true;
}

// Folders pass without a look inside; PrintNodes finds out later whether they hold a file of the
// wanted group.
bool IsEligible(const Project& prj, const ProjectNode& child) {
  if (child.type == NodeTypes::folder || child.type == NodeTypes::folderOpen) return true;
  // Keeps a walk from the top node out of the resources, since the resource filter starts its own
  // walk at the resources node.
  if (&child == prj.resourcesNode() || child.type == NodeTypes::resources) return false;
  return !ExcludedInEveryConfiguration(prj, child);
}

bool BelongsTo(std::string_view fileName, FilesFilter filter) { return FilesFilterOf(fileName) == filter; }

// Solution files have no escape: a quote or a line break would end the field.
bool SolutionSafe(std::string_view text) {
  for (char c : text)
    if (c == '"' || c == '\n' || c == '\r') return false;
  return true;
}

// `error` may be null. The message starts with the path, and a general reason fills in when the
// writer gives none, so it does not end at the colon.
bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
  std::string why;
  if (sys::AtomicWriteFile(path, text, &why)) return true;
  if (error) *error = path + ": " + (why.empty() ? Tr("cannot be written") : why);
  return false;
}

}  // namespace

const com::EnumInfo& EnumInfoOf(FilesFilter) {
  // The local static registers the names on the first call, and later calls return the same
  // reference. The argument only selects the overload, hence no parameter name.
  static const com::EnumInfo& info = com::RegisterEnum<FilesFilter>(
      "FilesFilter", {{"source", FilesFilter::source},
                      {"header", FilesFilter::header},
                      {"resource", FilesFilter::resource},
                      {"other", FilesFilter::other}});
  return info;
}

FilesFilter FilesFilterOf(std::string_view fileName) {
  const std::string ext = sys::GetExtension(fileName);
  if (InList(ext, sourceExtensions)) return FilesFilter::source;
  if (InList(ext, headerExtensions)) return FilesFilter::header;
  if (InList(ext, resourceExtensions)) return FilesFilter::resource;
  // Unknown and missing extensions end here. A "notes.txt" is still exported, but outside the
  // three named filters.
  return FilesFilter::other;
}

// Reads the input once and writes to a separate string, so the ampersands it adds are not escaped
// again: a&b becomes a&amp;b. Pass plain text, because entities already present would be escaped a
// second time.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes the text unescaped because it carries markup. Values from the model have to go through
// Attribute instead.
void VCProjectWriter::Line(std::string_view text) {
  text_ += indentation_;
  text_ += text;
  text_ += '\n';
}

void VCProjectWriter::Attribute(std::string_view name, std::string_view value) {
  std::string line(name);
  line += "=\"";
  line += XmlEscape(value);
  line += '"';
  Line(line);
}

// The name sits one level deeper, and Close comes before the last line, so several calls in a row
// stay at the same depth.
void VCProjectWriter::Tool(std::string_view name) {
  Line("<Tool");
  Open();
  Attribute("Name", name);
  Close();
  Line("/>");
}

// ------------------------------------------------------------ solution file

std::string VSSolutionFilePath(const Project& project) {
  return sys::PathCatSlash(project.projectDir(), project.name() + ".sln");
}

bool VSSolutionFileText(const Project& project, const CompilerConfig& compiler, std::string& text,
                        std::string* error) {
  // Cleared before the checks, so a refusal leaves the caller with an empty text and not with old
  // content.
  text.clear();
  // The project name and every configuration name are checked before the first line is built,
  // because each of them is written into the text below.
  bool safe = SolutionSafe(project.name());
  for (const auto& c : project.configurations) safe = safe && SolutionSafe(c->name);
  if (!safe) {
    if (error)
      *error = Tr("A project or configuration name holds a quote or a line break and cannot be written into a "
                  "solution file") +
               ": " + project.name();
    return false;
  }
  const std::string name = project.name();
  const char* ext = CompilerTypeProjectFileExtension(compiler.type);
  auto line = [&](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  line("");
  line(std::string("Microsoft Visual Studio Solution File, Format Version ") +
       CompilerTypeSolutionFileVersionString(compiler.type));
  line(std::string("# Visual Studio ") + CompilerTypeYearString(compiler.type));
  line(std::string("Project(\"{") + vcProjectTypeGuid + "}\") = \"" + name + "\", \"" + name + "." + ext +
       "\", \"{" + vcProjectGuid + "}\"\n");
  line("EndProject");
  line("Global");
  line("\tGlobalSection(SolutionConfigurationPlatforms) = preSolution");
  // Solution and project configurations share their names, so each maps to itself: Debug gives
  // "Debug|Win32 = Debug|Win32".
  for (const auto& c : project.configurations) line("\t\t" + c->name + "|Win32 = " + c->name + "|Win32");
  line("\tEndGlobalSection");
  line("\tGlobalSection(ProjectConfigurationPlatforms) = postSolution");
  for (const auto& c : project.configurations) {
    // ActiveCfg picks the project configuration that belongs to a solution configuration, and
    // Build.0 marks it for building. Without the second line the project would be selected but
    // skipped by a solution build.
    line(std::string("\t\t{") + vcProjectGuid + "}." + c->name + "|Win32.ActiveCfg = " + c->name + "|Win32");
    line(std::string("\t\t{") + vcProjectGuid + "}." + c->name + "|Win32.Build.0 = " + c->name + "|Win32");
  }
  line("\tEndGlobalSection");
  line("\tGlobalSection(SolutionProperties) = preSolution");
  line("\t\tHideSolutionNode = FALSE");
  line("\tEndGlobalSection");
  line("EndGlobal");
  return true;
}

bool GenerateVSSolutionFile(const Project& project, const CompilerConfig& compiler, std::string* error) {
  std::string text;
  // `error` is already filled in by the text builder here, and no file has been opened.
  if (!VSSolutionFileText(project, compiler, text, error)) return false;
  return WriteFile(VSSolutionFilePath(project), text, error);
}

// ------------------------------------------------------------- project file

std::string VCProjectFilePath(const Project& project, const CompilerConfig& compiler) {
  return sys::PathCatSlash(project.projectDir(),
                           project.name() + "." + CompilerTypeProjectFileExtension(compiler.type));
}

std::string VCProjectFileText(const Project& project, const CompilerConfig& compiler, int bitDepth,
                              const IDESettings* settings) {
  // An element with attributes starts with a line that lacks its closing bracket, then has one
  // line per attribute, then a line with the bracket. Attributes must therefore be written before
  // that bracket line, and children after it.
  VCProjectWriter f;
  NameCollisionMap namesInfo;
  // Gathered before any file is printed, because whether one file's object name collides depends
  // on the other files of the project.
  CollectNameCollisionInfo(project.topNode(), namesInfo, project.config());
  const std::string& name = project.name();

  f.Line("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>");
  f.Line("<VisualStudioProject");
  f.Open();
  f.Attribute("ProjectType", "Visual C++");
  f.Attribute("Version", CompilerTypeVersionString(compiler.type));
  f.Attribute("Name", name);
  f.Attribute("ProjectGUID", std::string("{") + vcProjectGuid + "}");
  f.Attribute("RootNamespace", name);
  f.Attribute("Keyword", "Win32Proj");
  if (compiler.type == CompilerType::vs9) f.Attribute("TargetFrameworkVersion", "196613");
  f.Line(">");
  f.Line("<Platforms>");
  f.Open();
  f.Line("<Platform");
  f.Open();
  f.Attribute("Name", "Win32");
  f.Close();
  f.Line("/>");
  f.Close();
  f.Line("</Platforms>");
  f.Line("<ToolFiles>");
  f.Line("</ToolFiles>");
  f.Line("<Configurations>");
  f.Open();
  // The `false` turns precompiled headers off for the configurations. The PrintNodes calls below
  // pass the same value; the two have to agree, or a source would be set up for a precompiled
  // header that the configuration does not use.
  for (const auto& config : project.configurations)
    PrintConfiguration(f, project, compiler, *config, bitDepth, false, settings);
  f.Close();
  f.Line("</Configurations>");
  f.Line("<References>");
  f.Line("</References>");
  f.Line("<Files>");
  f.Open();

  // One fixed filter of the Files section. `filter` drives the walk here, while `list` is only
  // written out for Visual Studio, which uses it to sort files added later. `node` is where the
  // walk starts; it may be null when the project has no resources node.
  struct Group {
    FilesFilter filter;
    const char* name;
    const char* list;
    const char* guid;
    const ProjectNode* node;
  };
  const Group groups[] = {
      {FilesFilter::source, "Source Files", "cpp;c;cc;cxx;def;odl;idl;hpj;bat;asm;asmx",
       "4FC737F1-C7A5-4376-A066-2A32D752A2FF", &project.topNode()},
      {FilesFilter::header, "Header Files", "h;hpp;hxx;hm;inl;inc;xsd", "93995380-89BD-4b04-88EB-625FBE52EBFB",
       &project.topNode()},
      {FilesFilter::resource, "Resource Files", "rc;ico;cur;bmp;dlg;rc2;rct;bin;rgs;gif;jpg;jpeg;jpe;resx;tiff;tif;png;wav",
       "67DA6AB6-F800-4c08-8B7A-83BB121AAD01", project.resourcesNode()},
  };
  for (const Group& g : groups) {
    f.Line("<Filter");
    f.Open();
    f.Attribute("Name", g.name);
    f.Attribute("Filter", g.list);
    f.Attribute("UniqueIdentifier", std::string("{") + g.guid + "}");
    f.Line(">");
    // The Filter element around this call is written in any case, so an empty group still appears
    // in the project. Only its contents depend on the walk.
    if (g.node) PrintNodes(f, project, *g.node, namesInfo, g.filter, false, false);
    f.Close();
    f.Line("</Filter>");
  }
  // The remaining files go straight under Files, without a named group around them. FilesFilterOf
  // gives a name exactly one group, so this walk repeats no file from the walks above.
  PrintNodes(f, project, project.topNode(), namesInfo, FilesFilter::other, false, false);
  f.Close();
  f.Line("</Files>");
  f.Line("<Globals>");
  f.Line("</Globals>");
  f.Close();
  f.Line("</VisualStudioProject>");
  return f.text();
}

bool GenerateVCProjectFile(const Project& project, const CompilerConfig& compiler, int bitDepth, std::string* error,
                           const IDESettings* settings) {
  // The text builder reports no failure of its own, so a false result means that the write failed.
  return WriteFile(VCProjectFilePath(project, compiler), VCProjectFileText(project, compiler, bitDepth, settings),
                   error);
}

// ----------------------------------------------------------------- tree walk

bool PrintNodes(VCProjectWriter& f, const Project& prj, const ProjectNode& node, const NameCollisionMap& namesInfo,
                FilesFilter filter, bool justHasChild, bool usePrecompiledHeaders) {
  // A file ends the recursion. It is either counted or printed, depending on `justHasChild`, and
  // only when it belongs to the wanted group.
  if (node.type == NodeTypes::file) {
    if (!BelongsTo(node.name, filter)) return false;
    if (justHasChild) return true;
    PrintFile(f, prj, node, namesInfo, usePrecompiledHeaders);
    // When writing, the result carries no meaning. Callers look at it only when they pass
    // `justHasChild` as true.
    return false;
  }
  if (node.files.empty()) return false;
  // Calls PrintNodes in its asking mode, which writes nothing, goes down to any depth and stops at
  // the first match. It applies the same IsEligible test as the writing loop below, so a folder is
  // not opened for files that would then be skipped.
  auto anyChildHas = [&] {
    for (const auto& child : node.files)
      if (IsEligible(prj, *child) && PrintNodes(f, prj, *child, namesInfo, filter, true, usePrecompiledHeaders))
        return true;
    return false;
  };
  if (justHasChild) return anyChildHas();
  // Only folders become Filter elements. Other nodes with children pass them through without an
  // element of their own.
  const bool isFolder = node.type == NodeTypes::folder || node.type == NodeTypes::folderOpen;
  if (isFolder) {
    // This has to be known before the element is opened, since written lines cannot be taken back.
    // A folder that holds only .h files is thus missing under Source Files and present under
    // Header Files.
    if (!anyChildHas()) return false;
    f.Line("<Filter");
    f.Open();
    f.Attribute("Name", node.name);
    f.Line(">");
  }
  for (const auto& child : node.files)
    if (IsEligible(prj, *child)) PrintNodes(f, prj, *child, namesInfo, filter, false, usePrecompiledHeaders);
  if (isFolder) {
    f.Close();
    f.Line("</Filter>");
  }
  return false;
}

void PrintFile(VCProjectWriter& f, const Project& prj, const ProjectNode& node, const NameCollisionMap& namesInfo,
               bool usePrecompiledHeaders) {
  // Plain path text: spaces need no escape inside a quoted attribute.
  const std::string relativePath = sys::PathCat(sys::PathCat("", node.path()), node.name);
  f.Line("<File");
  f.Open();
  f.Attribute("RelativePath", relativePath);
  f.Line(">");
  // A view into relativePath, shortened for the comparison only; the attribute keeps its full
  // form. "./stdafx.cpp" and "stdafx.cpp" match, "src/stdafx.cpp" does not.
  std::string_view bare = relativePath;
  if (bare.starts_with("./") || bare.starts_with(".\\")) bare.remove_prefix(2);
  const bool precompiledSource = usePrecompiledHeaders && vardo::sys::EqualsNoCase(bare, "stdafx.cpp");
  for (const auto& config : prj.configurations) {
    // New lists for each configuration, so nothing gathered for one can reach the next.
    StringArray defs, dirs;
    node.CollectDefinesAndIncludeDirs(config.get(), defs, dirs);
    PrintFileConfiguration(f, prj, node, namesInfo, *config, defs, dirs, precompiledSource);
  }
  f.Close();
  f.Line("</File>");
}

void PrintFileConfiguration(VCProjectWriter& f, const Project& prj, const ProjectNode& node,
                            const NameCollisionMap& namesInfo, const ProjectConfig& config,
                            const StringArray& defs, const StringArray& includeDirs, bool isPrecompiledSource) {
  (void)prj;
  const std::string ext = sys::GetExtension(node.name);
  const std::string base = sys::StripExtension(node.name);
  // The map is keyed by the name without extension, since util.c and util.cpp would both compile
  // to util.obj. A missing key means no collision.
  const auto it = namesInfo.find(base);
  const bool collides = it != namesInfo.end() && it->second.IsExtensionColliding(ext);
  // Excluded in this block's own configuration: each configuration builds its own set.
  const bool excluded = node.IsExcludedOnAllPlatforms(&config);
  // Only the extension "h" counts, in either case; "hpp" gets no block on this ground.
  const bool header = vardo::sys::EqualsNoCase(ext, "h");
  // Nothing departs from the configuration's settings, so the file simply inherits them. A new
  // per-file setting must be added to this test as well, or its block would not be written when it
  // is the only one.
  if (defs.empty() && includeDirs.empty() && !excluded && !collides && !header && !isPrecompiledSource) return;

  f.Line("<FileConfiguration");
  f.Open();
  f.Attribute("Name", config.name + "|Win32");
  if (excluded || header) f.Attribute("ExcludedFromBuild", "true");
  f.Line(">");
  // Exclusion is an attribute of the block itself, so an excluded file without other settings
  // needs no compiler element. Each attribute written inside has its condition repeated here.
  if (!includeDirs.empty() || !defs.empty() || collides || isPrecompiledSource) {
    f.Line("<Tool");
    f.Open();
    f.Attribute("Name", "VCCLCompilerTool");
    if (!includeDirs.empty()) f.Attribute("AdditionalIncludeDirectories", JoinList(includeDirs, ";"));
    // Keeping the source extension makes the object names differ: util.c gives util.c.obj and
    // util.cpp gives util.cpp.obj.
    if (collides) f.Attribute("ObjectFile", "$(IntDir)\\" + node.name + ".obj");
    if (!defs.empty()) f.Attribute("PreprocessorDefinitions", JoinList(defs, ";"));
    if (isPrecompiledSource) f.Attribute("UsePrecompiledHeader", "1");
    f.Close();
    f.Line("/>");
  }
  f.Close();
  f.Line("</FileConfiguration>");
}

// ------------------------------------------------------------ configurations

void CollectPlatformSpecificDirs(const Project& project, const ProjectConfig& config, StringArray* defs,
                                 StringArray* includeDirs, StringArray* libraryDirs, StringArray* libraries) {
  // The configuration's type wins over the project's, and an unset type passes the choice on. With
  // both unset the target counts as an executable, so library folders and libraries are collected.
  TargetTypes type = TargetTypes::executable;
  if (config.options() && config.options()->targetType != TargetTypes::unset) type = config.options()->targetType;
  else if (project.options() && project.options()->targetType != TargetTypes::unset)
    type = project.options()->targetType;
  const bool linking = type != TargetTypes::staticLibrary;
  const char* win32 = com::PlatformName(com::Platform::win32);
  // The project's records come before the configuration's, and the lists keep that order. Entries
  // are appended, so what the caller already put into a list stays in front.
  for (const std::optional<PlatformList>* platforms : {&project.platforms(), &config.platforms()}) {
    if (!*platforms) continue;
    for (const auto& p : **platforms) {
      // Null entries, other platforms and records without options are passed over. Several
      // matching records would all contribute, because the loop does not stop at the first.
      if (!p || !vardo::sys::EqualsNoCase(p->name, win32) || !p->options()) continue;
      const ProjectOptions& o = *p->options();
      if (defs) AppendCopies(*defs, o.preprocessorDefinitions);
      if (includeDirs) AppendSystemPaths(*includeDirs, o.includeDirs());
      if (linking) {
        if (libraryDirs) AppendSystemPaths(*libraryDirs, o.libraryDirs());
        if (libraries) AppendCopies(*libraries, o.libraries);
      }
    }
  }
}

void PrintConfiguration(VCProjectWriter& f, const Project& project, const CompilerConfig& compiler,
                        const ProjectConfig& config, int bitDepth, bool usePrecompiledHeaders,
                        const IDESettings* settings) {
  const ConfigValues v = ValuesOf(project, config);
  // An unset value counts as not debug, so a configuration that says nothing gets the non-debug
  // settings throughout.
  const bool debug = v.debug == SetBool::true_;
  const bool speed = v.optimization == OptimizationStrategy::speed;
  const bool vs9 = compiler.type == CompilerType::vs9;
  const std::unique_ptr<DirExpression> objDir = project.GetObjDirExpression(&compiler, &config, bitDepth, settings);
  const std::unique_ptr<DirExpression> targetDir =
      project.GetTargetDirExpression(&compiler, &config, bitDepth, settings);
  const ProjectOptions* po = project.options();
  const ProjectOptions* co = config.options();

  f.Line("<Configuration");
  f.Open();
  f.Attribute("Name", config.name + "|Win32");
  // The output folder is placed below the solution folder, while the intermediate one is written
  // as the expression gives it. A null expression yields an empty folder text.
  f.Attribute("OutputDirectory", "$(SolutionDir)" + (targetDir ? targetDir->dir() : std::string()));
  f.Attribute("IntermediateDirectory", objDir ? objDir->dir() : std::string());
  // Every type other than the two library kinds falls through to the value of an executable.
  f.Attribute("ConfigurationType", v.targetType == TargetTypes::sharedLibrary   ? "2"
                                   : v.targetType == TargetTypes::staticLibrary ? "4"
                                                                                : "1");
  f.Attribute("CharacterSet", "2");
  if (speed) f.Attribute("WholeProgramOptimization", "1");
  f.Line(">");
  for (const char* tool : {"VCPreBuildEventTool", "VCCustomBuildTool", "VCXMLDataGeneratorTool",
                           "VCWebServiceProxyGeneratorTool", "VCMIDLTool"})
    f.Tool(tool);

  // The compiler.
  f.Line("<Tool");
  f.Open();
  f.Attribute("Name", "VCCLCompilerTool");
  // Debug wins over speed: with both set the value is 0. Speed without debug writes a value only
  // for vs9; otherwise the attribute is left out.
  if (debug) f.Attribute("Optimization", "0");
  else if (speed && vs9) f.Attribute("Optimization", "2");
  if (speed && vs9) f.Attribute("EnableIntrinsicFunctions", "true");
  StringArray includeDirs;
  // Project folders come first, then the configuration's, then those of the platform. The compiler
  // searches them in this order, so with two headers of the same name the earlier folder wins.
  if (po) AppendSystemPaths(includeDirs, po->includeDirs());
  if (co) AppendSystemPaths(includeDirs, co->includeDirs());
  // Filled by the same call as the platform's include folders, but not needed until the linker
  // element further down.
  StringArray libraryDirs, libraries;
  CollectPlatformSpecificDirs(project, config, nullptr, &includeDirs, &libraryDirs, &libraries);
  if (!includeDirs.empty()) f.Attribute("AdditionalIncludeDirectories", JoinList(includeDirs, ";"));
  // The text starts non-empty, so each addition can bring its own leading semicolon. A console
  // executable whose project defines A and whose configuration defines B gets
  // WIN32;_CRT_SECURE_NO_DEPRECATE;_CONSOLE;A;B.
  std::string defs = "WIN32;_CRT_SECURE_NO_DEPRECATE";
  if (v.console == SetBool::true_) defs += ";_CONSOLE";
  if (v.targetType == TargetTypes::sharedLibrary) defs += ";_WINDOWS;_USRDLL;WIN32DYNAMICLIB_EXPORTS";
  else if (v.targetType == TargetTypes::staticLibrary) defs += ";_LIB";
  for (const ProjectOptions* o : {po, co})
    if (o && o->preprocessorDefinitions)
      for (const std::string& d : *o->preprocessorDefinitions) defs += ";" + d;
  f.Attribute("PreprocessorDefinitions", defs);
  // The compiler refuses runtime checks together with optimization, so they are tied to debug,
  // where Optimization is 0.
  if (debug) {
    f.Attribute("MinimalRebuild", "true");
    f.Attribute("BasicRuntimeChecks", "3");
  }
  f.Attribute("RuntimeLibrary", debug ? "3" : "2");
  if (speed && vs9) f.Attribute("EnableFunctionLevelLinking", "true");
  f.Attribute("UsePrecompiledHeader", usePrecompiledHeaders ? "2" : "0");
  f.Attribute("WarningLevel", "3");
  if (compiler.type == CompilerType::vs8) f.Attribute("Detect64BitPortabilityProblems", "true");
  f.Attribute("DebugInformationFormat", debug ? "4" : "3");
  f.Close();
  f.Line("/>");

  for (const char* tool : {"VCManagedResourceCompilerTool", "VCResourceCompilerTool", "VCPreLinkEventTool"})
    f.Tool(tool);

  // The linker or the librarian.
  const bool executable = v.targetType == TargetTypes::executable;
  const bool linked = executable || v.targetType == TargetTypes::sharedLibrary;
  f.Line("<Tool");
  f.Open();
  // Anything that is neither an executable nor a shared library goes to the librarian, in step
  // with the "lib" extension chosen below.
  f.Attribute("Name", linked ? "VCLinkerTool" : "VCLibrarianTool");
  StringArray allLibraries;
  if (po) AppendCopies(allLibraries, po->libraries);
  if (co) AppendCopies(allLibraries, co->libraries);
  allLibraries.insert(allLibraries.end(), libraries.begin(), libraries.end());
  // This attribute is separated by spaces, unlike the semicolon lists around it. The model's names
  // come without ".lib", which is added to each.
  if (!allLibraries.empty()) f.Attribute("AdditionalDependencies", JoinList(allLibraries, " ", ".lib"));
  const char* ext = executable ? "exe" : v.targetType == TargetTypes::sharedLibrary ? "dll" : "lib";
  f.Attribute("OutputFile", "$(OutDir)\\" + v.targetFileName + "." + ext);
  if (executable) f.Attribute("LinkIncremental", debug ? "2" : "1");
  StringArray allLibraryDirs;
  if (po) AppendSystemPaths(allLibraryDirs, po->libraryDirs());
  if (co) AppendSystemPaths(allLibraryDirs, co->libraryDirs());
  allLibraryDirs.insert(allLibraryDirs.end(), libraryDirs.begin(), libraryDirs.end());
  if (!allLibraryDirs.empty()) f.Attribute("AdditionalLibraryDirectories", JoinList(allLibraryDirs, ";"));
  if (executable) {
    f.Attribute("GenerateDebugInformation", "true");
    f.Attribute("SubSystem", "1");
    if (speed) {
      f.Attribute("OptimizeReferences", "2");
      f.Attribute("EnableCOMDATFolding", "2");
    }
    f.Attribute("TargetMachine", "1");
  }
  f.Close();
  f.Line("/>");

  f.Tool("VCALinkTool");
  if (executable) f.Tool("VCManifestTool");
  f.Tool("VCXDCMakeTool");
  f.Tool("VCBscMakeTool");
  f.Tool("VCFxCopTool");
  if (executable) f.Tool("VCAppVerifierTool");
  f.Tool("VCPostBuildEventTool");
  // Pairs with the Open behind the Configuration line; the next configuration is printed with the
  // same writer and relies on the restored depth.
  f.Close();
  f.Line("</Configuration>");
}

}  // namespace vide
