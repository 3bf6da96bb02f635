/*
 * Turns a project and one configuration into the text of a GNU makefile and writes it to disk.
 * Before any text is made, the names, folders and options of the project are checked, and a
 * refusal ends the work there. The writer then appends its sections to one string in a fixed
 * order, since make reads the result from top to bottom and later sections use the counts, the
 * name collision map and the flag sets that earlier ones gathered. A problem met while writing
 * sets a flag and writing goes on, so further problems still reach the log before the text is
 * dropped. A writer and a checker serve for one run each, because their state builds up and is not
 * reset.
 */
#include "buildsystem/makefile.h"

#include <array>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "buildsystem/compilercf.h"
#include "buildsystem/flagsets.h"
#include "buildsystem/logsink.h"
#include "buildsystem/maketext.h"
#include "buildsystem/noderules.h"
#include "buildsystem/objectnames.h"
#include "project/node.h"
#include "project/project.h"
#include "runtime/com/types.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/text.h"

namespace vide {

namespace sys = vardo::sys;
using vardo::com::Platform;

namespace {

// The order here is the order of the ifdef chains in the makefile. The chains are nested, so the
// first platform variable that is defined decides.
constexpr std::array<Platform, 3> kPlatforms = {Platform::win32, Platform::linux_, Platform::macos};
constexpr std::array<TargetTypes, 3> kTargetTypes = {TargetTypes::executable, TargetTypes::sharedLibrary,
                                                     TargetTypes::staticLibrary};

// An entry may be missing or may hold no options; both come out as null here, which is why
// PlatformEntries keeps a separate flag.
const ProjectOptions* OptionsOf(const PlatformOptions* entry) { return entry ? entry->options() : nullptr; }

// Takes the accessor as a parameter, so that one loop can serve the pre-build, post-build and
// install commands alike. The result points at what the accessor refers to and lives as long as
// the options do.
const OptStrings* Array(const ProjectOptions* o, const OptStrings& (ProjectOptions::*get)() const) {
  return o ? &(o->*get)() : nullptr;
}
// Three cases count as empty: no options at all, a list that was not set, and a list that was set
// but has no items. Code that must tell the last two apart tests the optional itself, as the
// library sections do.
bool NonEmpty(const OptStrings* a) { return a && *a && !(*a)->empty(); }

// What one platform adds at the two levels. An entry without options has both pointers null but
// still opens its ifdef block in PlatformOptionsSection.
struct PlatformEntries {
  const ProjectOptions* project = nullptr;
  const ProjectOptions* config = nullptr;
  bool exists = false;  // the project or the configuration has an entry
};

// The generator's working state for one makefile.
class MakefileWriter {
 public:
  // Keeps references to the project and the makefile options, so both must outlive the writer.
  MakefileWriter(const Project& project, const ProjectConfig* config, const MakefileOptions& options)
      : project_(project), config_(config), opt_(options) {}

  // To be called once: the text is moved out at the end, and the counts and lists are not set
  // back.
  std::optional<std::string> Write();

 private:
  void Header();
  void TargetTypeSection();
  void PlatformTargetTypeChain();
  void Flags();
  void Includes();
  void PostIncludeVariables();
  void ProjectDirs();
  void VxSourceLists();
  void RcSourceLists();
  void Objects();
  void SourcesAndResources();
  void Libraries();
  void PerFileFlagSets();
  void PlatformOptionsSection();
  void CommonOptions();
  void Targets();
  void Commands(const OptStrings& (ProjectOptions::*get)() const);
  bool HasCommands(const OptStrings& (ProjectOptions::*get)() const) const;
  void Install();
  void Rules();
  void CleanTargets();
  void Dependencies();
  std::vector<std::string> ObjectListParts() const;

  // A user's option text as shell words; a text that cannot be one ends generation.
  void OptionText(const std::string& option);
  void Command(const std::string& command);
  bool LinkerOptions(const OptStrings* options);
  // The project's own library folders and libraries as link_files reads them.
  void LinkFolders(const std::vector<std::string>& dirs);
  void LinkLibraries(const std::vector<std::string>& libs);

  PlatformEntries Entries(Platform p) const;
  bool HasPlatformsArray() const { return project_.platforms().has_value() || (config_ && config_->platforms()); }
  std::string TargetPath(TargetTypes type) const;
  std::string LibraryLinkName(std::string_view version, bool inTargetFolder) const;
  // The word brings its own leading space and can be put straight after "objdir". With a separate
  // target folder the rule reads "all: objdir targetdir $(TARGET)", without one "all: objdir
  // $(TARGET)".
  const std::string& TargetDirWord() const { return separateTargetDir_ ? targetDirWord_ : empty_; }
  // The makefile as make, started in the project folder, names it.
  std::string MakefileName() const {
    // A makefile below the project folder is named relative to it, so the text does not depend on
    // where the project lies. One outside, whose relative path is empty or starts with "..", keeps
    // its full path.
    const std::string path = MakefilePath(project_, config_, opt_.makefilePath);
    std::string relative = sys::MakePathRelative(path, project_.projectDir());
    return relative.empty() || relative.starts_with("..") ? path : relative;
  }

  const Project& project_;
  const ProjectConfig* config_;
  const MakefileOptions& opt_;
  const ProjectOptions* po_ = nullptr;  // project options
  const ProjectOptions* co_ = nullptr;  // configuration options
  // The makefile so far; the sections append to it and none goes back to change what is there.
  std::string f_;
  // Set once and never cleared. Write looks at it after the last section and then returns no text.
  bool failed_ = false;

  // The folder texts are already escaped for make and may hold make references. They go into the
  // makefile as they are; escaping them again would break the references.
  std::string objDirText_;
  std::string targetDirText_;
  std::string resourcesDirText_;
  std::string moduleText_;
  std::string configText_;
  bool objDirLocal_ = false;  // in or above the project folder: distclean leaves obj/ alone
  bool objDirMade_ = false;
  bool separateTargetDir_ = false;
  bool platformTargetTypes_ = false;
  TargetTypes targetType_ = TargetTypes::executable;
  bool hasResources_ = false;
  bool linkLists_ = false;  // the project names libraries of its own
  const std::string targetDirWord_ = " targetdir";
  const std::string empty_;

  // Scratch space shared by the list sections: PrintMakefileFileList fills it and OutputFileList
  // writes it out. A section that leaves early clears it, so that its names do not turn up in the
  // next list.
  std::vector<std::string> listEntries_;
  std::map<std::string, int> varStringLenDiffs_;
  // Filled in PostIncludeVariables. The file lists and the object rules must work from the same
  // map, or a rule would build an object under another name than the one the link asks for.
  NameCollisionMap nameCollisions_;
  // Gathered in PerFileFlagSets and read again in Rules, which looks up the set that belongs to a
  // node.
  FlagSets flagSets_;

  // A count of zero leaves out the lists, rules and cleaning steps of that kind of source. The
  // number of parts tells later sections whether a list is one variable or numbered ones: with 3
  // parts they name VXOBJECTS1 to VXOBJECTS3, with 1 just VXOBJECTS.
  int vxCount_ = 0;   // N
  int vxParts_ = 0;   // P
  int rcCount_ = 0;   // R
  int rcParts_ = 0;   // Q
  int objectParts_ = 0;
};

std::optional<std::string> MakefileWriter::Write() {
  po_ = project_.options();
  co_ = config_ ? config_->options() : nullptr;
  // Runs before anything is written, as the sections rely on names and folders that a makefile can
  // express.
  if (!CheckProjectForMakefile(project_, config_, opt_.settings, opt_.log)) return std::nullopt;

  const std::string objDir = sys::MakeSlashPath(project_.GetRawObjectsDirectory(config_, opt_.settings));
  const std::string targetDir = sys::MakeSlashPath(project_.GetRawTargetDirectory(config_, opt_.settings));
  objDirText_ = EscapeDirExpressionForMake(objDir);
  targetDirText_ = EscapeDirExpressionForMake(targetDir);
  if (const ProjectNode* res = project_.resourcesNode()) {
    // The folder is kept even when resources are left out, because RES is written in any case; the
    // archive steps depend on hasResources_.
    resourcesDirText_ = EscapeDirExpressionForMake(res->path());
    hasResources_ = !res->files.empty() && !opt_.withoutResources;
  }
  // Written with ":=" before crossplatform.mk and its helper variables.
  moduleText_ = EscapeValueForMake(project_.moduleName);
  configText_ = EscapeValueForMake(CamelCase(GetConfigName(config_)));
  objDirLocal_ = objDirText_.empty() || objDirText_ == "." || objDirText_.starts_with("..");
  // A folder outside the project ("../build") is made like any other; only
  // the project folder itself needs no making.
  objDirMade_ = !objDirText_.empty() && objDirText_ != "." && objDirText_ != "./";
  // A target folder equal to the objects folder, letter case aside, gets no rule of its own:
  // objdir already makes it, and realclean would otherwise remove the same folder twice.
  separateTargetDir_ = !targetDirText_.empty() && targetDirText_ != "." && targetDirText_ != "./" &&
                       !vardo::sys::EqualsNoCase(targetDirText_, objDirText_);
  targetType_ = project_.GetTargetType(config_);
  platformTargetTypes_ = HasPlatformTargetTypeOverride(project_, config_);

  // Room for 65536 characters to begin with, which spares the many small appends most of their
  // reallocations; a longer text still grows.
  f_.reserve(64 * 1024);
  // The order matters. PostIncludeVariables fills the collision map before the lists use it, the
  // lists set the counts before Targets and CleanTargets ask for them, the library sections set
  // linkLists_ before Targets, and PerFileFlagSets comes before Rules.
  Header();
  TargetTypeSection();
  Flags();
  Includes();
  PostIncludeVariables();
  VxSourceLists();
  RcSourceLists();
  Objects();
  SourcesAndResources();
  Libraries();
  PerFileFlagSets();
  PlatformOptionsSection();
  CommonOptions();
  Targets();
  Rules();
  CleanTargets();
  if (failed_) return std::nullopt;
  // The move has to be spelled out, since a member is not moved by a plain return and the whole
  // text would be copied.
  return std::move(f_);
}

// ---------------------------------------------------------------- helpers

PlatformEntries MakefileWriter::Entries(Platform p) const {
  const PlatformOptions* pe = nullptr;
  const PlatformOptions* ce = nullptr;
  // Both pointers start as null and stay so when the platform has no entry at that level.
  FindPlatformOptions(project_, config_, p, pe, ce);
  return {OptionsOf(pe), OptionsOf(ce), pe != nullptr || ce != nullptr};
}

// The versioned shared library's links live beside the library under its own
// file name, so `-L<target folder> -lname` and a run from the target folder find it.
std::string MakefileWriter::LibraryLinkName(std::string_view version, bool inTargetFolder) const {
  // The version follows $(SO) with nothing in between, so it must bring its own dot. With an empty
  // version the result is the plain library name that a linker looks for.
  std::string name = "$(LP)" + EscapeNameForMake(project_.GetTargetFileName(config_)) + "$(SO)";
  name += version;
  return inTargetFolder ? sys::PathCatSlash(targetDirText_, name) : name;
}

// Takes the type as a parameter because a target type that differs by platform needs one path for
// each type.
std::string MakefileWriter::TargetPath(TargetTypes type) const {
  return sys::PathCatSlash(targetDirText_, GetMakefileTargetFileName(project_, type, config_));
}

void MakefileWriter::OptionText(const std::string& option) {
  // No value means the text cannot be written as shell words, while an empty value means there is
  // nothing to write. The second adds nothing, not even a space.
  std::optional<std::string> words = QuoteOptionTextForShell(option);
  if (!words) {
    // Shows just the first line of the option, so the message stays on one line. Without a line
    // break find_first_of gives npos and substr takes the whole text.
    LogBuildMessage(opt_.log, "error: the option " + option.substr(0, option.find_first_of("\r\n")) +
                                  " holds a line break or an unfinished quote\n");
    failed_ = true;
    return;
  }
  if (!words->empty()) f_ += " " + *words;
}

void MakefileWriter::Command(const std::string& command) {
  // An empty command is passed over, as it would leave a recipe line with nothing but a tab.
  if (command.empty()) return;
  // A line break would end the recipe line, and make would read the rest without the leading tab
  // as makefile syntax.
  if (HasLineBreak(command)) {
    LogBuildMessage(opt_.log, "error: the command " + command.substr(0, command.find_first_of("\r\n")) +
                                  " holds a line break\n");
    failed_ = true;
    return;
  }
  // The command is not escaped, so make expands references in it such as $(TARGET) before the
  // shell sees it.
  f_ += "\t" + command + "\n";
}

bool MakefileWriter::LinkerOptions(const OptStrings* options) {
  // The result tells whether there were options to write, not whether writing them worked; a
  // failure shows in failed_.
  if (!NonEmpty(options)) return false;
  if (!OutputLinkerOptions(f_, **options, opt_.log)) failed_ = true;
  return true;
}

// ---------------------------------------------------------------- sections

void MakefileWriter::Header() {
  // These names stand for steps, not files. Without the line a file called "clean" in the project
  // folder would make its rule count as up to date.
  f_ += ".PHONY: all objdir" + TargetDirWord() + " cleantarget clean realclean distclean\n\n";
  // Every rule is written out here: make's built-in rules would only add
  // searches for every source, which are most of a no-op build's time. The
  // suffix rules go with the suffixes and the built-in pattern rules are
  // cancelled one by one (a rule without a recipe cancels); -r in MAKEFLAGS
  // would also reach the makes the project's own commands start.
  f_ += ".SUFFIXES:\n(%): %\n%.out: %\n%.c: %.w %.ch\n%.tex: %.w %.ch\n"
        "%:: %,v\n%:: RCS/%,v\n%:: RCS/%\n%:: s.%\n%:: SCCS/s.%\n\n";
  f_ += "# CORE VARIABLES\n\n";
  // Set with ":=", so the value is fixed here and files included further down cannot change it
  // through a variable it refers to.
  f_ += "MODULE := " + moduleText_ + "\n";
  f_ += "VERSION := " + EscapeValueForMake(project_.moduleVersion()) + "\n";
  f_ += "CONFIG := " + configText_ + "\n";
  // A pass that prints nothing and just looks for C++ sources. The collision map is still empty at
  // this point, which does no harm as no names are written from it.
  bool containsCxx = false;
  PrintMakefileFileList(project_.topNode(), project_, GenMakefilePrintTypes::noPrint, nameCollisions_, listEntries_,
                        config_, &containsCxx);
  if (containsCxx) f_ += "CONTAINS_CXX := defined\n";
  // The ifndef leaves a COMPILER given on the command line or in the environment in place. The
  // value becomes part of the .cf file name in Includes: "default" leads to
  // $(TARGET_PLATFORM)-default.cf.
  f_ += "ifndef COMPILER\nCOMPILER := default\nendif\n\n";
}

// A target type that differs by platform is decided after crossplatform.mk,
// which defines the platform variables; only a single type can be set here.
void MakefileWriter::TargetTypeSection() {
  if (platformTargetTypes_) return;
  f_ += std::string("TARGET_TYPE = ") + TargetTypeToMakefileVariable(targetType_) + "\n\n";
}

// Writes nested conditionals, so it needs one endif for each block opened. Overrides for win32 and
// macos give ifdef, else, ifdef, else with the project's own type, then two endif. At least one
// platform must have an override, since otherwise the text would start with a lone else.
void MakefileWriter::PlatformTargetTypeChain() {
  int blocks = 0;
  for (Platform p : kPlatforms) {
    TargetTypes t = PlatformTargetTypeOverride(project_, config_, p);
    if (t == TargetTypes::unset) continue;
    if (blocks++) f_ += "else\n";
    f_ += std::string("ifdef ") + PlatformToMakefileTargetVariable(p) + "\n";
    f_ += std::string("TARGET_TYPE = ") + TargetTypeToMakefileVariable(t) + "\n";
  }
  f_ += std::string("else\nTARGET_TYPE = ") + TargetTypeToMakefileVariable(targetType_) + "\n";
  for (int i = 0; i < blocks; ++i) f_ += "endif\n";
  // The eval comes after the chain because the variables that follow from the type can be worked
  // out only once TARGET_TYPE has its final value.
  f_ += "$(eval $(TARGET_TYPE_VARIABLES))\n\n";
}

void MakefileWriter::Flags() {
  f_ += "# FLAGS\n\n";
  // An assignment in a makefile wins over the environment. With DEBIAN_PACKAGE defined the two
  // assignments are skipped, so CFLAGS and LDFLAGS from the environment stay and later lines
  // append to them.
  f_ += "VXFLAGS =\nifndef DEBIAN_PACKAGE\nCFLAGS =\nLDFLAGS =\nendif\nPRJ_CFLAGS =\nCVXFLAGS =\nOFLAGS =\nLIBS =\n\n";
  f_ += "ifdef DEBUG\nNOSTRIP := y\nendif\n\n";
  f_ += std::string("CONSOLE = ") + (project_.GetConsole(config_) ? "-mconsole" : "-mwindows") + "\n\n";
}

void MakefileWriter::Includes() {
  f_ += "# INCLUDES\n\n";
  std::string cfDir;
  const std::string own = project_.compilerConfigsDir();
  if (!own.empty()) {
    cfDir = EscapeValueForMake(sys::MakeSlashPath(own));
    // File names are put straight after $(_CF_DIR), so the folder must end in a slash.
    if (cfDir.back() != '/') cfDir += '/';
  } else {
    GetIDECompilerConfigsDir(project_, cfDir, true, true, opt_.settings);
    // An absolute path would tie the makefile to one machine, so a variable takes its place. The
    // test on the second character catches a drive letter: "C:/cf/" has its colon at index 1.
    if (sys::IsAbsolutePath(cfDir) || (cfDir.size() > 1 && cfDir[1] == ':')) cfDir = "$(CF_DIR)";
  }
  f_ += "_CF_DIR = " + cfDir + "\n\n";
  f_ += "include " +
        (opt_.crossPlatformMkPath ? std::string(opt_.crossPlatformMkPath) : std::string("$(_CF_DIR)crossplatform.mk")) +
        "\n";
  // The chain stands between the two includes: it needs the platform variables of the first, and
  // the target type is then settled when the .cf file is read.
  if (platformTargetTypes_) {
    f_ += "\n";
    PlatformTargetTypeChain();
  }
  f_ += "include $(_CF_DIR)$(TARGET_PLATFORM)-$(COMPILER).cf\n\n";
}

void MakefileWriter::PostIncludeVariables() {
  f_ += "# POST-INCLUDES VARIABLES\n\n";
  // Expanded once: every object's name in the lists and rules holds it, and
  // the default folder is a chain of references and functions.
  f_ += "OBJ := " + objDirText_ + (objDirText_.empty() ? "" : "/") + "\n\n";
  // An empty folder gets no slash, since "/" alone would name the root of the file system. The
  // line for OBJ follows the same rule.
  f_ += "RES = " + resourcesDirText_ + (resourcesDirText_.empty() ? "" : "/") + "\n\n";
  ProjectDirs();
  // The target's name depends on its type, which make knows only when it reads the file, so there
  // is a branch for each type. With an executable as the normal type the branches are shared
  // library, static library, and the executable in the last else.
  if (platformTargetTypes_) {
    int blocks = 0;
    for (TargetTypes t : kTargetTypes) {
      if (t == targetType_) continue;
      if (blocks++) f_ += "else\n";
      f_ += std::string("ifeq ($(TARGET_TYPE),") + TargetTypeToMakefileVariable(t) + ")\n";
      f_ += "TARGET = " + TargetPath(t) + "\n";
    }
    f_ += "else\nTARGET = " + TargetPath(targetType_) + "\n";
    for (int i = 0; i < blocks; ++i) f_ += "endif\n";
  } else {
    f_ += "TARGET = " + TargetPath(targetType_) + "\n";
  }
  f_ += "\n";
  // Registered before the first list is written, because each OutputFileList call is handed this
  // map.
  varStringLenDiffs_["$(OBJ)"] = 30;
  CollectNameCollisionInfo(project_.topNode(), nameCollisions_, config_);
}

// The folders that hold files of the project's tree: the cleaning
// functions never delete one of them or a folder above them.
void MakefileWriter::ProjectDirs() {
  // Holds pointers into the nodes, not copies, and the set holds views of the same strings. Both
  // are good for as long as the project tree is unchanged, which it is during this walk.
  std::vector<const std::string*> dirs;
  std::set<std::string_view> seen;
  // The walk keeps its own stack, so deeply nested folders cost no call depth.
  std::vector<const ProjectNode*> stack = {&project_.topNode()};
  while (!stack.empty()) {
    const ProjectNode* node = stack.back();
    stack.pop_back();
    for (const auto& child : node->files) {
      // Folder nodes are walked into, and folders are recorded through the files in them: ten
      // files in "src" give "src" once, and a file with an empty path adds nothing.
      if (child->type != NodeTypes::file) {
        stack.push_back(child.get());
      } else if (!child->path().empty() && seen.insert(child->path()).second) {
        dirs.push_back(&child->path());
      }
    }
  }
  // The walk's order follows the arrangement of the tree. Sorting by path keeps this line the same
  // when nodes are merely moved around.
  std::sort(dirs.begin(), dirs.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  f_ += "PROJECT_DIRS =";
  for (const std::string* d : dirs) {
    f_ += ' ';
    f_ += EscapeDirExpressionForMake(*d);
  }
  f_ += "\n\n";
}

void MakefileWriter::VxSourceLists() {
  vxCount_ = PrintMakefileFileList(project_.topNode(), project_, GenMakefilePrintTypes::Vxsources, nameCollisions_,
                                   listEntries_, config_);
  if (vxCount_ == 0) {
    listEntries_.clear();
    return;
  }
  // The part count is kept in vxParts_ because the objects and symbols derived from these sources
  // are split in the same way.
  const int P = vxParts_ = OutputFileList(f_, "_VXSOURCES", listEntries_, varStringLenDiffs_);
  f_ += "VXSOURCES = $(call shwspace,$(_VXSOURCES))\n";
  if (P > 1)
    for (int k = 1; k <= P; ++k)
      f_ += "VXSOURCES" + std::to_string(k) + " = $(call shwspace,$(_VXSOURCES" + std::to_string(k) + "))\n";
  f_ += "\n";
  // Each pair is a list variable and the name of the make variable that holds its suffix. If $(C)
  // is ".c" and $(OBJ) is "obj/", the source "src/a.vx" becomes "obj/a.c": notdir drops the
  // folder, patsubst swaps the suffix and addprefix adds the objects folder.
  static const std::pair<const char*, const char*> kLists[] = {
      {"COBJECTS", "C"}, {"SYMBOLS", "S"}, {"IMPORTS", "I"}, {"VXOBJECTS", "O"}, {"BOWLS", "B"}};
  for (const auto& [var, ext] : kLists) {
    const std::string v = var;
    if (P > 1) {
      // Refers to numbered variables that are defined only further down. That works because "="
      // expands a variable when it is used, not where it is set; ":=" would give an empty list
      // here.
      f_ += "_" + v + " =";
      for (int k = 1; k <= P; ++k) f_ += " $(" + v + std::to_string(k) + ")";
      f_ += "\n";
      for (int k = 1; k <= P; ++k) {
        const std::string ks = std::to_string(k);
        f_ += "_" + v + ks + " = $(addprefix $(OBJ),$(patsubst %.vx,%$(" + ext + "),$(notdir $(_VXSOURCES" + ks +
              "))))\n";
      }
    } else {
      f_ += "_" + v + " = $(addprefix $(OBJ),$(patsubst %.vx,%$(" + ext + "),$(notdir $(_VXSOURCES))))\n";
    }
    f_ += "\n";
  }
  // The second round wraps the underscore lists in shwspace and gives them their public names. It
  // takes only the names from the pairs, not the suffixes.
  for (const auto& [var, ext] : kLists) {
    (void)ext;
    const std::string v = var;
    if (P > 1) {
      f_ += v + " =";
      for (int k = 1; k <= P; ++k) f_ += " $(" + v + std::to_string(k) + ")";
      f_ += "\n";
      for (int k = 1; k <= P; ++k) {
        const std::string ks = std::to_string(k);
        f_ += v + ks + " = $(call shwspace,$(_" + v + ks + "))\n";
      }
    } else {
      f_ += v + " = $(call shwspace,$(_" + v + "))\n";
    }
    f_ += "\n";
  }
}

void MakefileWriter::RcSourceLists() {
  rcCount_ = PrintMakefileFileList(project_.topNode(), project_, GenMakefilePrintTypes::rcSources, nameCollisions_,
                                   listEntries_, config_);
  if (rcCount_ == 0) {
    listEntries_.clear();
    return;
  }
  // Resource scripts count for Windows targets alone. The else branch sets both lists to empty, so
  // that other targets can name them without any effect.
  f_ += "ifdef WINDOWS_TARGET\n\n";
  const int Q = rcParts_ = OutputFileList(f_, "_RCSOURCES", listEntries_, varStringLenDiffs_);
  f_ += "RCSOURCES = $(call shwspace,$(_RCSOURCES))\n";
  // With 2 parts this gives RCOBJECTS = $(RCOBJECTS1) $(RCOBJECTS2) and one definition for each
  // part; a single part needs no numbers.
  if (Q > 1) {
    for (int k = 1; k <= Q; ++k)
      f_ += "RCSOURCES" + std::to_string(k) + " = $(call shwspace,$(_RCSOURCES" + std::to_string(k) + "))\n";
    f_ += "\nRCOBJECTS =";
    for (int k = 1; k <= Q; ++k) f_ += " $(RCOBJECTS" + std::to_string(k) + ")";
    f_ += "\n";
    for (int k = 1; k <= Q; ++k) {
      const std::string ks = std::to_string(k);
      f_ += "RCOBJECTS" + ks + " = $(call shwspace,$(addprefix $(OBJ),$(patsubst %.rc,%$(O),$(notdir $(_RCSOURCES" +
            ks + ")))))\n";
    }
  } else {
    f_ += "\nRCOBJECTS = $(call shwspace,$(addprefix $(OBJ),$(patsubst %.rc,%$(O),$(notdir $(_RCSOURCES)))))\n";
  }
  f_ += "\nelse\nRCSOURCES =\nRCOBJECTS =\nendif\n\n";
}

void MakefileWriter::Objects() {
  PrintMakefileFileList(project_.topNode(), project_, GenMakefilePrintTypes::objects, nameCollisions_, listEntries_,
                        config_);
  const bool listed = !listEntries_.empty();
  // Without entries objectParts_ stays 0, which also leaves out the header lists in Targets,
  // CleanTargets and Dependencies.
  if (listed) objectParts_ = OutputFileList(f_, "_OBJECTS", listEntries_, varStringLenDiffs_);
  f_ += "OBJECTS =";
  if (listed) f_ += " $(_OBJECTS)";
  // The main object belongs to no source of the project: it is compiled from the main file that
  // the build generates, so it has to be named by hand.
  if (vxCount_) f_ += " $(VXOBJECTS) $(OBJ)$(MODULE).main$(O)";
  if (rcCount_) f_ += " $(RCOBJECTS)";
  f_ += "\n\n";
}

void MakefileWriter::SourcesAndResources() {
  PrintMakefileFileList(project_.topNode(), project_, GenMakefilePrintTypes::sources, nameCollisions_, listEntries_,
                        config_);
  const char* prefix = vxCount_ && rcCount_ ? "$(VXSOURCES) $(RCSOURCES)" : vxCount_ ? "$(VXSOURCES)" : "";
  OutputFileList(f_, "SOURCES", listEntries_, varStringLenDiffs_, prefix);
  // The resources pass below may be skipped, yet RESOURCES is written in any case. Without
  // clearing, it would then list the sources.
  listEntries_.clear();
  if (!opt_.withoutResources)
    if (const ProjectNode* res = project_.resourcesNode())
      PrintMakefileFileList(*res, project_, GenMakefilePrintTypes::resources, nameCollisions_, listEntries_, config_);
  OutputFileList(f_, "RESOURCES", listEntries_, varStringLenDiffs_);
  listEntries_.clear();
  // The target depends on RESOURCES_VAK in both modes: on one archive in the objects folder, or on
  // the resource files themselves.
  f_ += "ifdef USE_RESOURCES_VAK\nRESOURCES_VAK = $(OBJ)resources.vak\nelse\nRESOURCES_VAK = $(RESOURCES)\nendif\n\n";
  f_ += "LIBS += $(SHAREDLIB) $(EXECUTABLE) $(LINKOPT)\n\n";
}

void MakefileWriter::Libraries() {
  // The configuration's list replaces the project's, it does not add to it. A list that is set but
  // empty counts as well, so a configuration can drop the project's libraries that way.
  const OptStrings* libs = co_ && co_->libraries ? &co_->libraries : po_ && po_->libraries ? &po_->libraries : nullptr;
  if (!libs) return;
  f_ += "ifndef STATIC_LIBRARY_TARGET\nLIBS +=";
  OutputLibraries(f_, **libs);
  f_ += "\n";
  LinkLibraries(**libs);
  f_ += "endif\n\n";
}

void MakefileWriter::LinkLibraries(const std::vector<std::string>& libs) {
  // Set and never reset, since one list from any level or platform is enough for the target to
  // depend on the linked files.
  if (OutputLinkLibraries(f_, libs)) linkLists_ = true;
}

void MakefileWriter::LinkFolders(const std::vector<std::string>& dirs) {
  OutputLinkFolders(f_, dirs);
}

void MakefileWriter::PerFileFlagSets() {
  // Must run before Rules, which reads the sets by node. What is written here are the flag
  // variables those rules refer to.
  CollectPerFileAndDirOptions(project_.topNode(), config_, flagSets_);
  OutputCustomFlags(f_, "PRJ_CFLAGS", flagSets_.cFlagSets);
  f_ += "VXFLAGS += -module $(call quote_text,$(MODULE))\n";
  OutputCustomFlags(f_, "VXFLAGS", flagSets_.vxFlagSets);
}

void MakefileWriter::PlatformOptionsSection() {
  if (!HasPlatformsArray()) return;
  f_ += "# PLATFORM-SPECIFIC OPTIONS\n\n";
  int blocks = 0;
  for (Platform p : kPlatforms) {
    PlatformEntries e = Entries(p);
    // Tests for the entry, not for options in it. A platform with an empty entry gets an empty
    // block.
    if (!e.exists) continue;
    if (blocks++) f_ += "else\n";
    f_ += std::string("ifdef ") + PlatformToMakefileTargetVariable(p) + "\n\n";
    const OptStrings* projectCompiler = e.project ? &e.project->compilerOptions : nullptr;
    const OptStrings* configCompiler = e.config ? &e.config->compilerOptions : nullptr;
    if (NonEmpty(projectCompiler) || NonEmpty(configCompiler)) {
      f_ += "CFLAGS +=";
      for (const OptStrings* a : {projectCompiler, configCompiler}) {
        if (!NonEmpty(a)) continue;
        // The backslash carries the assignment over to the next line, so each level's options
        // stand on a line of their own.
        f_ += " \\\n\t ";
        for (const std::string& o : **a) OptionText(o);
      }
      f_ += "\n\n";
    }
    const OptStrings* projectLinker = e.project ? &e.project->linkerOptions : nullptr;
    const OptStrings* configLinker = e.config ? &e.config->linkerOptions : nullptr;
    if (NonEmpty(projectLinker) || NonEmpty(configLinker)) {
      f_ += "OFLAGS +=";
      for (const OptStrings* a : {projectLinker, configLinker}) {
        if (!NonEmpty(a)) continue;
        f_ += " \\\n\t ";
        LinkerOptions(a);
      }
      f_ += "\n\n";
    }
    const OptStrings* projectDirs = Array(e.project, &ProjectOptions::libraryDirs);
    const OptStrings* configDirs = Array(e.config, &ProjectOptions::libraryDirs);
    const OptStrings* projectLibs = e.project ? &e.project->libraries : nullptr;
    const OptStrings* configLibs = e.config ? &e.config->libraries : nullptr;
    // Asks whether a list is set, not whether it has items, because an empty library list of the
    // configuration still overrides the project's. An empty assignment adds nothing.
    const bool anyDirs = (projectDirs && *projectDirs) || (configDirs && *configDirs);
    const bool anyLibs = (projectLibs && *projectLibs) || (configLibs && *configLibs);
    if (anyDirs || anyLibs) {
      f_ += "ifndef STATIC_LIBRARY_TARGET\n";
      if (anyDirs) {
        f_ += "OFLAGS +=";
        // The configuration's folders come first, and linkers search -L folders in the order
        // given, so its libraries are found before the project's.
        for (const OptStrings* a : {configDirs, projectDirs})
          if (a && *a && !OutputFlags(f_, ToolchainFlag::_L, **a, LineOutputMethod::lineEach, opt_.log))
            failed_ = true;
        f_ += "\n";
        for (const OptStrings* a : {configDirs, projectDirs})
          if (a && *a) LinkFolders(**a);
      }
      // As in Libraries, one list is chosen: the configuration's if set, else the project's.
      const OptStrings* libs = configLibs && *configLibs ? configLibs : projectLibs && *projectLibs ? projectLibs : nullptr;
      if (libs) {
        f_ += "LIBS +=";
        OutputLibraries(f_, **libs);
        f_ += "\n";
        LinkLibraries(**libs);
      }
      f_ += "endif\n\n";
    }
  }
  // Each block after the first sits in the else of the one before it, so all of them are closed
  // together at the end.
  for (int i = 0; i < blocks; ++i) f_ += "endif\n";
  f_ += "\n";
}

void MakefileWriter::CommonOptions() {
  const OptStrings* cc = co_ ? &co_->compilerOptions : nullptr;
  const OptStrings* pc = po_ ? &po_->compilerOptions : nullptr;
  if (NonEmpty(cc) || NonEmpty(pc)) {
    // Options of both levels are used, the configuration's ahead of the project's. This stands
    // outside any ifdef and holds for each platform.
    f_ += "CFLAGS += \\\n\t";
    for (const OptStrings* a : {cc, pc})
      if (NonEmpty(a))
        for (const std::string& o : **a) OptionText(o);
    f_ += "\n\n";
  }
  const OptStrings* cl = co_ ? &co_->linkerOptions : nullptr;
  const OptStrings* pl = po_ ? &po_->linkerOptions : nullptr;
  if (NonEmpty(cl) || NonEmpty(pl)) {
    f_ += "OFLAGS += \\\n\t";
    // One split over both lists, so their linker-only options form one -Wl fragment.
    std::vector<std::string> all;
    for (const OptStrings* a : {cl, pl})
      if (NonEmpty(a)) all.insert(all.end(), (*a)->begin(), (*a)->end());
    if (!OutputLinkerOptions(f_, all, opt_.log)) failed_ = true;
    f_ += "\n\n";
  }
  f_ += "CVXFLAGS += -cpp $(_CPP)\n\n";
  if (project_.GetProfile(config_)) f_ += "OFLAGS += -pg\n\n";
  const OptStrings* cd = Array(co_, &ProjectOptions::libraryDirs);
  const OptStrings* pd = Array(po_, &ProjectOptions::libraryDirs);
  if (NonEmpty(cd) || NonEmpty(pd)) {
    // A static library is archived, not linked, so it has no use for library folders.
    f_ += "ifndef STATIC_LIBRARY_TARGET\nOFLAGS +=";
    for (const OptStrings* a : {cd, pd})
      if (NonEmpty(a) && !OutputFlags(f_, ToolchainFlag::_L, **a, LineOutputMethod::lineEach, opt_.log))
        failed_ = true;
    f_ += "\n";
    for (const OptStrings* a : {cd, pd})
      if (NonEmpty(a)) LinkFolders(**a);
    f_ += "endif\n\n";
  }
}

void MakefileWriter::Commands(const OptStrings& (ProjectOptions::*get)() const) {
  // The project's commands run before the configuration's, and the platform's commands follow in
  // the same order.
  for (const ProjectOptions* o : {po_, co_})
    if (const OptStrings* a = Array(o, get); NonEmpty(a))
      for (const std::string& c : **a) Command(c);
  if (!HasPlatformsArray()) return;
  int blocks = 0;
  for (Platform p : kPlatforms) {
    PlatformEntries e = Entries(p);
    const OptStrings* pa = Array(e.project, get);
    const OptStrings* ca = Array(e.config, get);
    // A platform without commands of this kind opens no block, so the number of endif lines is
    // counted here and not taken from the list of platforms.
    if (!NonEmpty(pa) && !NonEmpty(ca)) continue;
    if (blocks++) f_ += "else\n";
    // The conditional lines start without a tab. Make therefore reads them as its own directives
    // even in the middle of a recipe, and only the chosen platform's commands remain in it.
    f_ += std::string("ifdef ") + PlatformToMakefileTargetVariable(p) + "\n";
    for (const OptStrings* a : {pa, ca})
      if (NonEmpty(a))
        for (const std::string& c : **a) Command(c);
  }
  for (int i = 0; i < blocks; ++i) f_ += "endif\n";
}

void MakefileWriter::Targets() {
  f_ += "# TARGETS\n\n";
  const bool prebuild = HasCommands(&ProjectOptions::prebuildCommands);
  if (prebuild) {
    // The pre-build commands may make or change sources, so they run before
    // make looks at anything of the build, whatever the job count: on their
    // own, then a make of its own builds.
    f_ += "ifdef PREBUILD_DONE\nall: objdir" + TargetDirWord() + " $(TARGET)\nelse\nall: objdir\n";
    // The first make runs objdir with the pre-build commands and then this line. The second make
    // has PREBUILD_DONE defined, so objdir leaves the commands out and "all" builds the target;
    // without the variable it would start yet another make. The "+" has the line run under make -n
    // too.
    f_ += "\t+@$(MAKE) --no-print-directory -f $(call quote_path," + EscapeNameForMake(MakefileName()) +
          ") PREBUILD_DONE=defined\nendif\n\n";
  } else {
    f_ += "all: objdir" + TargetDirWord() + " $(TARGET)\n\n";
  }

  f_ += "objdir:\n";
  // The wildcard comes back empty only while the folder is missing, so a later build starts no
  // command here.
  if (objDirMade_) f_ += "\t$(if $(wildcard $(OBJ)),,$(call mkdir,$(OBJ)))\n";
  if (vxCount_) {
    f_ += "\t$(if $(VARDO_SDK_SRC),$(if $(wildcard $(call escspace,$(VARDO_SDK_SRC)/crossplatform.mk)),,@$(call "
          "echo,Vardo SDK Source Warning: The value of VARDO_SDK_SRC is pointing to an incorrect ($(VARDO_SDK_SRC)) "
          "location.)),)\n";
    // The comma in the message is written as $(comma), since a plain one would end the argument of
    // the call and cut the text short.
    f_ += "\t$(if $(VARDO_SDK_SRC),,$(if $(VXP_DEBUG)$(VXC_DEBUG)$(VXS_DEBUG),@$(call echo,VXC Debug Warning: Please "
          "define VARDO_SDK_SRC before using VXP_DEBUG$(comma) VXC_DEBUG or VXS_DEBUG),))\n";
  }
  if (prebuild) {
    f_ += "ifndef PREBUILD_DONE\n";
    Commands(&ProjectOptions::prebuildCommands);
    f_ += "endif\n";
  }
  f_ += "\n";

  // The same condition decides whether TargetDirWord gives "targetdir", so no rule asks for it
  // without this one being there.
  if (separateTargetDir_)
    f_ += "targetdir:\n\t$(if $(wildcard " + targetDirText_ + "),,$(call mkdir," + targetDirText_ + "))\n\n";

  if (vxCount_) {
    // The main file is generated again when a symbol or C file changed, and it has to wait until
    // those exist.
    f_ += "$(OBJ)$(MODULE).main.vx: $(SYMBOLS) $(COBJECTS)\n";
    // The list file starts out empty each time; names of modules that have since been removed
    // would otherwise stay in it. Reading names from a file also keeps the command line short,
    // however many modules there are.
    f_ += "\t@$(call rm,$(OBJ)symbols.lst)\n\t@$(call touch,$(OBJ)symbols.lst)\n";
    OutputFileListActions(f_, "SYMBOLS", vxParts_, "$(OBJ)symbols.lst");
    OutputFileListActions(f_, "IMPORTS", vxParts_, "$(OBJ)symbols.lst");
    f_ += std::string("\t$(VXS)") + (project_.GetConsole(config_) ? " -console" : "") +
          " $(ARCH_FLAGS) $(VXSLIBOPT) @$(call quote_path,$(OBJ)symbols.lst) -symbols $(call quote_path,$(OBJ)) -o "
          "$(call quote_path,$@)\n\n";
    // Two commands in a fixed order: the first writes the main module's symbols, the second its C
    // file.
    f_ += "$(OBJ)$(MODULE).main.c: $(OBJ)$(MODULE).main.vx\n";
    f_ += "\t$(VXP) $(CFLAGS) $(CVXFLAGS) $(VXFLAGS) $(PRJ_CFLAGS) -c $(call quote_path,$(OBJ)$(MODULE).main.vx) -o "
          "$(call quote_path,$(OBJ)$(MODULE).main.sym) -symbols $(call quote_path,$(OBJ))\n";
    f_ += "\t$(VXC) $(CFLAGS) $(CVXFLAGS) $(VXFLAGS) $(PRJ_CFLAGS) $(FVISIBILITY) -c $(call "
          "quote_path,$(OBJ)$(MODULE).main.vx) -o $(call quote_path,$@) -symbols $(call quote_path,$(OBJ))\n\n";
  }

  if (hasResources_) {
    // Used when the resources go into an archive of their own. Otherwise the same commands run
    // with TARGET in the link recipe below.
    f_ += "ifdef USE_RESOURCES_VAK\n$(RESOURCES_VAK): $(RESOURCES) | objdir\n";
    const ProjectNode& res = *project_.resourcesNode();
    PrintResourceArchiveCommands(res, f_, res.path(), config_, "RESOURCES_VAK");
    f_ += "endif\n\n";
  }

  // The objects wait for objdir while it has something to do first: make
  // their folder, or run the pre-build commands (a compile of single files
  // runs them). A no-op build of a large project then checks no ten
  // thousand edges to it; and the target needs its sources only through
  // their objects.
  f_ += "$(SYMBOLS): | objdir\n";
  // The objects stand behind the "|" as an order-only edge: objdir is phony and always counts as
  // rebuilt, so a normal edge would compile them again each time. Before the pre-build commands
  // have run the edge is always there; after that just when the objects folder did not exist as
  // make read the file.
  if (prebuild) f_ += "ifndef PREBUILD_DONE\n$(OBJECTS): | objdir\nelse\n";
  f_ += "ifeq ($(wildcard $(OBJ)),)\n$(OBJECTS): | objdir\nendif\n";
  if (prebuild) f_ += "endif\n";
  // A library the link reads was rebuilt: the target is linked again.
  if (linkLists_) f_ += "LINKED_FILES := $(call link_files,$(_LINK_DIRS),$(_LINK_LIBS),$(_LINK_FILES))\n";
  // Folders come after the "|", because their time changes whenever a file is added and would set
  // off a new link.
  f_ += std::string("$(TARGET):") + (rcCount_ ? " $(RCSOURCES)" : "") + " $(RESOURCES_VAK) $(SYMBOLS) $(OBJECTS)" +
        (linkLists_ ? " $(LINKED_FILES)" : "") + " | objdir" + TargetDirWord() + "\n";
  if (objectParts_) f_ += "\t@$(call write_header_lists,$(_OBJECTS))\n";
  f_ += "\t@$(call rm,$(OBJ)objects.lst)\n\t@$(call touch,$(OBJ)objects.lst)\n";
  OutputFileListActions(f_, "_OBJECTS", objectParts_, "$(OBJ)objects.lst");
  // The names are added only under WINDOWS_TARGET, the same condition under which RCOBJECTS has
  // content.
  if (rcCount_) {
    f_ += "ifdef WINDOWS_TARGET\n";
    OutputFileListActions(f_, "RCOBJECTS", rcParts_, "$(OBJ)objects.lst");
    f_ += "endif\n";
  }
  if (vxCount_) {
    f_ += "\t$(call addtolistfile,$(OBJ)$(MODULE).main$(O),$(OBJ)objects.lst)\n";
    OutputFileListActions(f_, "VXOBJECTS", vxParts_, "$(OBJ)objects.lst");
  }
  // Opens a conditional whose else, further down, holds the archive step. The steps in between are
  // for executables and shared libraries.
  f_ += "ifndef STATIC_LIBRARY_TARGET\n";
  f_ += "\t$(LD) $(OFLAGS) @$(call quote_path,$(OBJ)objects.lst) $(LIBS) -o $(call quote_path,$(TARGET)) "
        "$(INSTALLNAME)\n";
  // A debug build keeps its symbols and is never compressed, as the compress step is nested in
  // this test.
  if (!project_.GetDebug(config_)) {
    f_ += "ifndef NOSTRIP\n\t$(STRIP) $(STRIPOPT) $(call quote_path,$(TARGET))\nendif\n";
    // On Windows targets the compressor runs for executables and shared libraries, elsewhere for
    // executables alone.
    if (project_.GetCompress(config_))
      f_ += "ifndef WINDOWS_TARGET\nifdef EXECUTABLE_TARGET\n\t$(UPX) $(UPXFLAGS) $(call quote_path,$(TARGET))\n"
            "endif\nelse\n\t$(UPX) $(UPXFLAGS) $(call quote_path,$(TARGET))\nendif\n";
  }
  // The resources go into the target after strip and the compressor, both of which rewrite the
  // file.
  if (hasResources_) {
    f_ += "ifndef USE_RESOURCES_VAK\n";
    const ProjectNode& res = *project_.resourcesNode();
    PrintResourceArchiveCommands(res, f_, res.path(), config_, "TARGET");
    f_ += "endif\n";
  }
  // On a Windows host ar reads the object names from the list file; elsewhere they are quoted one
  // by one on its command line.
  f_ += "else\nifdef WINDOWS_HOST\n\t$(AR) rcs $(call quote_path,$(TARGET)) @$(call quote_path,$(OBJ)objects.lst) "
        "$(LIBS)\nelse\n\t$(AR) rcs $(call quote_path,$(TARGET)) $(call hs_quote_each,$(OBJECTS)) $(LIBS)\nendif\n"
        "endif\n";
  // With VER as ".1.2.3", two links are made to the file ending in ".1.2.3": one ending in ".1.2",
  // since basename cuts from the last dot, and one without a version. With ".1" basename gives
  // nothing and only the plain link is made. The link text holds no folder because a link is
  // resolved from where it lies.
  f_ += "ifdef SHARED_LIBRARY_TARGET\nifdef LINUX_TARGET\nifdef LINUX_HOST\n"
        "\t$(if $(basename $(VER)),ln -sf $(call quote_path," + LibraryLinkName("$(VER)", false) + ") $(call quote_path," +
        LibraryLinkName("$(basename $(VER))", true) + "),)\n"
        "\t$(if $(VER),ln -sf $(call quote_path," + LibraryLinkName("$(VER)", false) + ") $(call quote_path," +
        LibraryLinkName("", true) + "),)\n"
        "endif\nendif\nendif\n";
  // Still part of the target's recipe, so these commands run only when the target was built, not
  // on a build with nothing to do.
  Commands(&ProjectOptions::postbuildCommands);
  f_ += "\n";
  Install();
}

// Looks at the same four places as Commands, whatever the platform. A command for macos alone thus
// gives true on the others too, where make then finds an empty recipe.
bool MakefileWriter::HasCommands(const OptStrings& (ProjectOptions::*get)() const) const {
  if (NonEmpty(Array(po_, get)) || NonEmpty(Array(co_, get))) return true;
  for (Platform p : kPlatforms) {
    PlatformEntries e = Entries(p);
    if (NonEmpty(Array(e.project, get)) || NonEmpty(Array(e.config, get))) return true;
  }
  return false;
}

void MakefileWriter::Install() {
  if (!HasCommands(&ProjectOptions::installCommands)) return;
  f_ += "install:\n";
  Commands(&ProjectOptions::installCommands);
  f_ += "\n";
}

void MakefileWriter::Rules() {
  const ProjectNode& root = project_.topNode();
  f_ += "# SYMBOL RULES\n\n";
  // The sets by node tell each rule which flag variable to use, and must come from the same
  // PerFileFlagSets run that wrote those variables.
  PrintMakefileSymbolRules(root, f_, project_, config_, flagSets_.cFlagSetOfNode, flagSets_.vxFlagSetOfNode);
  f_ += "# C OBJECT RULES\n\n";
  PrintMakefileCRules(root, f_, project_, config_, flagSets_.cFlagSetOfNode, flagSets_.vxFlagSetOfNode);
  f_ += "# OBJECT RULES\n\n";
  PrintMakefileObjectRules(root, f_, project_, nameCollisions_, config_, flagSets_.cFlagSetOfNode,
                           flagSets_.vxFlagSetOfNode);
  // The generated main file is no node of the project, so none of the printers above writes a rule
  // for its object.
  if (vxCount_) {
    f_ += "$(OBJ)$(MODULE).main$(O): $(OBJ)$(MODULE).main.c\n";
    f_ += "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) $(FVISIBILITY) -c $(call quote_path,$(OBJ)$(MODULE).main.c) -o $(call "
          "quote_path,$@)\n\n";
  }
}

void MakefileWriter::CleanTargets() {
  f_ += "cleantarget: objdir" + TargetDirWord() + "\n";
  if (vxCount_) {
    // These files are generated under the module's name and appear in none of the lists, so they
    // are named one by one.
    f_ += "\t$(call rm,$(OBJ)$(MODULE).main$(O) $(OBJ)$(MODULE).main.c $(OBJ)$(MODULE).main.vx "
          "$(OBJ)$(MODULE).main$(I) $(OBJ)$(MODULE).main$(S))\n";
    f_ += "\t$(call rm,$(OBJ)symbols.lst)\n";
  }
  f_ += "\t$(call rm,$(OBJ)objects.lst)\n\t$(call rm,$(TARGET))\n";
  // Takes away the links that the target's recipe makes, under the same conditions and names. A
  // change there has to be made here as well.
  f_ += "ifdef SHARED_LIBRARY_TARGET\nifdef LINUX_TARGET\nifdef LINUX_HOST\n"
        "\t$(call rm," + LibraryLinkName("$(basename $(VER))", true) + ")\n\t$(call rm," + LibraryLinkName("", true) + ")\n"
        "endif\nendif\nendif\n\n";

  f_ += "clean: cleantarget\n";
  OutputCleanActions(f_, "OBJECTS", objectParts_);
  for (const std::string& part : ObjectListParts()) f_ += "\t$(call rm,$(call depfiles,$(" + part + ")))\n";
  if (objectParts_) f_ += "\t$(call rm,$(OBJ)headers.mk $(OBJ)headers.mk.part)\n";
  if (rcCount_) {
    f_ += "ifdef WINDOWS_TARGET\n";
    // With one part the variable has no number; numbered ones exist from two parts on.
    if (rcParts_ < 2)
      f_ += "\t$(call rm,$(RCOBJECTS))\n";
    else
      for (int k = 1; k <= rcParts_; ++k) f_ += "\t$(call rm,$(RCOBJECTS" + std::to_string(k) + "))\n";
    f_ += "endif\n";
  }
  if (vxCount_)
    for (const char* list : {"VXOBJECTS", "COBJECTS", "BOWLS", "IMPORTS", "SYMBOLS"})
      OutputCleanActions(f_, list, vxParts_);
  if (hasResources_) f_ += "ifdef USE_RESOURCES_VAK\n\t$(call rm,$(RESOURCES_VAK))\nendif\n";
  f_ += "\n";

  // The folders go only once the build's own files in them are gone by
  // name: a folder that holds anything else (a user's files, another
  // folder) stays, wherever the project file says it is. The IDE's Real
  // Clean takes a folder inside the project whole when all that is left in
  // it was made by builds.
  f_ += "realclean: clean\n";
  // The target folder goes first: one that lies inside the objects folder would otherwise keep
  // that folder from being empty.
  if (separateTargetDir_) f_ += "\t$(call rmdir," + targetDirText_ + ")\n";
  f_ += "\t$(call rmdir,$(OBJ))\n\n";

  f_ += "distclean: clean\n";
  if (separateTargetDir_) f_ += "\t$(call rmdir," + targetDirText_ + ",say)\n";
  f_ += "\t$(call rmdir,$(OBJ),say)\n";
  if (!objDirLocal_) f_ += "\t$(call rmdir,obj/,say)\n";
  // The shell expands the patterns: each match stays one name, spaces and all.
  f_ += "\t$(call rm_configs,.configs)\n\t$(_Q)rm -f -- ./*.vws\n\t$(_Q)rm -f -- ./*.Makefile\n";
  // Comes last, so that no rule from the header lists stands ahead of "all", which could then lose
  // its place as the default goal.
  Dependencies();
}

// The header lists the compiler wrote beside the objects: all of them in
// one file while that is up to date, else one by one (a first build has
// none). Neither has a rule of its own, so make never restarts for them.
void MakefileWriter::Dependencies() {
  if (objectParts_ == 0) return;
  // Reading a file that does not exist gives an empty text, which leads to the else branch. The
  // ":=" reads the file once, although the variable is used twice.
  f_ += "\n# DEPENDENCIES\n\n_HEADER_LISTS := $(file <$(header_lists_file))\n"
        "ifneq ($(_HEADER_LISTS),)\n$(eval $(_HEADER_LISTS))\nelse\n$(call read_depfiles,$(_OBJECTS))\nendif\n";
}

// The names of the object list's parts, as make references.
std::vector<std::string> MakefileWriter::ObjectListParts() const {
  // Follows the naming of OutputFileList: no part gives an empty result, 1 gives _OBJECTS, and 3
  // give _OBJECTS1, _OBJECTS2 and _OBJECTS3.
  std::vector<std::string> parts;
  if (objectParts_ == 1) parts.push_back("_OBJECTS");
  for (int k = 1; objectParts_ > 1 && k <= objectParts_; ++k) parts.push_back("_OBJECTS" + std::to_string(k));
  return parts;
}

// ---------------------------------------------------------------- checks

// Option texts that would end a makefile line: a line feed, carriage return
// or NUL ends or cuts the assignment and turns the rest into make syntax.
bool HasLineEnd(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Cuts a name for a log message, so "a", a line feed and "b" gives "a". The length 3 is passed
// because a NUL in the literal would otherwise end the set after two characters.
std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3))));
}

// Why a name cannot be the name of one file in its folder; nullopt when it can.
std::optional<std::string> WhyNotAFileName(std::string_view name) {
  // Both slashes are refused on each platform, so a project does not build on one system and fail
  // on another.
  for (char c : {'/', '\\'})
    if (name.find(c) != std::string_view::npos) return std::string("'") + c + "', which makes it a path";
  // Looks anywhere in the name, so "a..b" is refused as well as "..".
  if (name.find("..") != std::string_view::npos) return std::string("'..', which names a parent folder");
  if (name == ".") return std::string("only '.', which names its folder");
  return std::nullopt;
}

// Goes through the whole project and logs what it finds, without stopping at the first problem.
// ok_ starts as true and can only turn false.
class MakefileChecker {
 public:
  MakefileChecker(const Project& project, const ProjectConfig* config, const IDESettings* settings, LogSink* log)
      : project_(project), config_(config), settings_(settings), log_(log) {}

  bool Check() {
    if (!CheckFileNamesForMake(project_.topNode(), config_, log_)) ok_ = false;
    // The last argument marks the objects folder, for which '=' is refused too.
    Folder("objects folder", sys::MakeSlashPath(project_.GetRawObjectsDirectory(config_, settings_)), true);
    Folder("target folder", sys::MakeSlashPath(project_.GetRawTargetDirectory(config_, settings_)), false);
    if (const ProjectNode* res = project_.resourcesNode())
      if (auto why = WhyMakeCannotExpressDirExpression(res->path())) Refuse("resources folder", res->path(), *why);
    // CONFIG is written whether or not a folder uses it.
    const std::string configName = GetConfigName(config_);
    // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
    // negative, fall below 0x20 and be taken for control characters.
    if (std::any_of(configName.begin(), configName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }))
      Refuse("configuration name", FirstLine(configName), "a control character, which a makefile cannot carry");
    // Both name files of their own (the makefile, the target): a folder step
    // in them would write, build and clean outside their folders.
    if (auto why = WhyNotAFileName(configName)) Refuse("configuration name", FirstLine(configName), *why);
    Name("module name", project_.moduleName);
    Name("version", project_.moduleVersion());
    const std::string target = project_.GetTargetFileName(config_);
    // A name that is really a path gets advice of its own and skips the check in the else, so it
    // is reported once.
    if (auto why = WhyNotAFileName(target))
      Refuse("target file name", FirstLine(target), *why, "name the file alone and set the target folder");
    else
      Name("target file name", target, false);
    // An empty folder means the default one, which needs no check here.
    if (const std::string own = project_.compilerConfigsDir(); !own.empty())
      if (auto why = WhyIncludeCannotExpress(own)) Refuse("configurations folder", own, *why);
    Options(project_.topNode());
    ObjectNames();
    return ok_;
  }

 private:
  void Refuse(std::string_view what, std::string_view name, const std::string& why,
              std::string_view advice = "rename it to build the project") {
    RefuseMakeName(log_, what, name, why, advice);
    ok_ = false;
  }

  // atStart says whether the name may open a word in the makefile. The target file name passes
  // false, as LibraryLinkName writes $(LP) ahead of it.
  void Name(std::string_view what, const std::string& name, bool atStart = true) {
    if (auto why = WhyMakeCannotExpress(name, atStart)) Refuse(what, name, *why);
  }

  // A folder make builds into. The values of its keywords are names too.
  void Folder(std::string_view what, const std::string& expression, bool objects) {
    if (auto why = WhyMakeCannotExpressDirExpression(expression)) {
      Refuse(what, expression, *why, "choose another folder");
      return;
    }
    // Literal pieces and keywords are looked at apart, as a keyword's value is not part of the
    // expression's own text.
    for (const DirExpressionPiece& piece : SplitDirExpression(expression)) {
      if (piece.kind == DirExpressionPiece::literal && objects && piece.text.find('=') != std::string_view::npos) {
        // Single files are compiled by naming their objects on make's
        // command line, where an argument with '=' assigns a variable.
        Refuse(what, expression, "'=', which make reads as a variable assignment when the folder names a file to compile",
               "choose another folder");
        return;
      }
      // Both folders may use the configuration name, and the flag keeps it from being reported
      // twice. The conversion to string_view compares the characters, not the pointers.
      if (piece.kind == DirExpressionPiece::keyword && std::string_view(piece.makeVariable) == "CONFIG" &&
          !configChecked_) {
        configChecked_ = true;
        Name("configuration name", GetConfigName(config_));
      }
    }
  }

  // Covers each configuration and platform of a node and then its children, not just the
  // configuration being built. A line break in another configuration therefore refuses the project
  // too.
  void Options(const ProjectNode& node) {
    std::string where = node.type == NodeTypes::project ? std::string("the project") : node.GetFullFilePath(false, false);
    Level(node.options(), where);
    if (const ConfigList* configs = node.configurations())
      for (const auto& c : *configs)
        if (c) {
          Level(c->options(), where + ", configuration " + c->name);
          Platforms(c->platforms(), where + ", configuration " + c->name);
        }
    Platforms(node.platforms(), where);
    for (const auto& child : node.files) Options(*child);
  }

  void Platforms(const std::optional<PlatformList>& platforms, const std::string& where) {
    if (!platforms) return;
    for (const auto& p : *platforms)
      if (p) Level(p->options(), where + ", platform " + p->name);
  }

  // An unset value passes. The label in where names the node, configuration or platform, so the
  // message leads to the place to change.
  void Level(const ProjectOptions* o, const std::string& where) {
    if (!o) return;
    auto text = [&](const char* what, const OptText& t) {
      if (t && HasLineEnd(*t)) LineEnd(what, where, *t);
    };
    auto array = [&](const char* what, const OptStrings& a) {
      if (!a) return;
      for (const std::string& item : *a)
        if (HasLineEnd(item)) LineEnd(what, where, item);
    };
    text("target file name", o->targetFileName());
    text("target folder", o->targetDirectory());
    text("objects folder", o->objectsDirectory());
    text("default name space", o->defaultNameSpace);
    array("preprocessor definition", o->preprocessorDefinitions);
    array("include folder", o->includeDirs());
    array("library folder", o->libraryDirs());
    array("library", o->libraries);
    array("compiler option", o->compilerOptions);
    array("linker option", o->linkerOptions);
    array("pre-build command", o->prebuildCommands());
    array("post-build command", o->postbuildCommands());
    array("install command", o->installCommands());
    // Items with a line break are skipped, having been reported above. OptionText uses the same
    // quoting function, so an option that passes here can be written later.
    if (o->compilerOptions)
      for (const std::string& item : *o->compilerOptions)
        if (!HasLineEnd(item) && !QuoteOptionTextForShell(item)) {
          LogBuildMessage(log_, "error: the compiler option " + item + " of " + where +
                                    " holds an unfinished quote\n");
          ok_ = false;
        }
  }

  void LineEnd(const char* what, const std::string& where, const std::string& text) {
    LogBuildMessage(log_, std::string("error: a ") + what + " of " + where + " holds a line break, which ends a "
                               "makefile line: " + FirstLine(text) + "\n");
    ok_ = false;
  }

  // Every source compiles to one object in one folder: two that would share
  // an object name would overwrite each other, and one would never be built.
  void ObjectNames() {
    NameCollisionMap map;
    CollectNameCollisionInfo(project_.topNode(), map, config_);
    // Only a build with such sources generates a main object, so the module's name matters for
    // clashes only then.
    const bool vx = project_.topNode().ContainsFilesWithExtension(kVxSourceExtension, config_);
    // Only sources that share a base name can share an object.
    const std::string mainStem = std::string(FileBaseName(project_.moduleName)) + ".main";
    // The quick way out for most projects, without collecting the sources. For a module "app" with
    // Vx sources, a source named "app.main.c" also has to be looked at, as the generated main file
    // would share its object.
    if (std::none_of(map.begin(), map.end(), [](const auto& e) { return e.second.count > 1; }) &&
        !(vx && map.count(mainStem)))
      return;
    if (!ReportObjectNameClashes(CollectObjectSources(project_.topNode(), config_), map,
                                 vx ? std::string_view(project_.moduleName) : std::string_view(), log_))
      ok_ = false;
  }

  const Project& project_;
  const ProjectConfig* config_;
  const IDESettings* settings_;
  LogSink* log_;
  bool ok_ = true;
  bool configChecked_ = false;
};

}  // namespace

// Runs the same check as the writer, without making any text.
bool CheckProjectForMakefile(const Project& project, const ProjectConfig* config, const IDESettings* settings,
                             LogSink* log) {
  return MakefileChecker(project, config, settings, log).Check();
}

std::optional<std::string> MakefileText(const Project& project, const ProjectConfig* config,
                                        const MakefileOptions& options) {
  // A new writer for each call, as its lists and counts are good for one makefile.
  MakefileWriter writer(project, config, options);
  return writer.Write();
}

std::string MakefilePath(const Project& project, const ProjectConfig* config, const char* makefilePath) {
  // A path given by the caller is taken as it is, with the project folder not put in front.
  if (makefilePath) return makefilePath;
  return sys::PathCatSlash(project.projectDir(), GetMakefileName(project, config));
}

bool GenerateMakefile(const Project& project, const char* makefilePath, bool withoutResources,
                      const char* crossPlatformMkPath, ProjectConfig* config, const IDESettings* settings,
                      LogSink* log, std::string* error) {
  MakefileOptions options;
  options.withoutResources = withoutResources;
  options.crossPlatformMkPath = crossPlatformMkPath;
  options.makefilePath = makefilePath;
  options.settings = settings;
  options.log = log;
  std::optional<std::string> text = MakefileText(project, config, options);
  if (!text) {
    // The caller gets one general sentence; which names or options are meant stands in the log.
    if (error) *error = "the project holds names or options that a makefile cannot carry";
    return false;
  }
  std::string why;
  const std::string path = MakefilePath(project, config, makefilePath);
  if (!sys::AtomicWriteFile(path, *text, &why)) {
    LogBuildMessage(log, "error: cannot write " + path + ": " + why + " (is the project folder writable?)\n");
    if (error) *error = why;
    return false;
  }
  // Cleared only after the file was written, so a failed write leaves the mark as it was. A
  // project without a configuration has no mark to clear.
  if (config) config->makefileModified = false;
  return true;
}

}  // namespace vide
