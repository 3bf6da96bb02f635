/*
 * Writes the two make files that a project's makefile relies on: crossplatform.mk, copied from
 * built-in or given text, and a .cf file generated from a compiler configuration. Both go through
 * WriteIntoConfigsDir, which picks the folder, creates it when needed and replaces the file
 * atomically. CompilerCfText only builds a string, in an order that matters because later make
 * lines use variables set by earlier ones. Values that would break a line are replaced or left out
 * and reported to the log in most cases, while folder and file failures come back through the
 * error text.
 */
#include "buildsystem/compilercf.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <cstring>

#include "buildsystem/logsink.h"
#include "buildsystem/maketext.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "runtime/com/types.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

extern const unsigned char vardo_crossplatform_mk[];
extern const std::size_t vardo_crossplatform_mk_size;

namespace vide {

namespace sys = vardo::sys;

namespace {

// Settings passed by the caller win over those of the project host. The result is null when there
// is neither, so callers must test it.
const IDESettings* SettingsOrHost(const IDESettings* settings) {
  if (settings) return settings;
  const ProjectHost* host = GetProjectHost();
  return host ? host->ideSettings() : nullptr;
}

// The folder is a plain folder for the IDE, so make reads it as text; it is
// used before crossplatform.mk is included, so no helper variables.
void FinishDir(std::string& dir, bool escapeSpaces) {
  // An empty folder stays empty, since adding a slash would turn it into the root folder. Escaping
  // comes last and covers the finished path.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (escapeSpaces) dir = EscapeValueForMake(dir);
}

// Returns false in every case so that a caller can store the text and fail in one statement; error
// may be null.
bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Creates the folder (and its parents) when it is missing. A new folder named
// ".configs" is hidden by its name alone on this platform.
bool PrepareDirectory(const std::string& dir, std::string* error) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    return SetError(error, dir + ": not a folder");
  }
  std::string partial;
  std::size_t pos = 0;
  // Creates one level after another: "/a/b" gives "", "/a" and "/a/b", where the empty part before
  // the leading slash is passed over. EEXIST is accepted because the upper levels usually exist
  // already.
  while (pos <= dir.size()) {
    std::size_t slash = dir.find('/', pos);
    if (slash == std::string::npos) slash = dir.size();
    partial = dir.substr(0, slash);
    if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
      return SetError(error, partial + ": " + std::strerror(errno));
    pos = slash + 1;
  }
  // EEXIST is also reported for a plain file of that name, so the final path is checked once more.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return SetError(error, dir + ": cannot create the folder");
  return true;
}

bool WriteIntoConfigsDir(const Project& project, const IDESettings* settings, std::string_view fileName,
                         std::string_view text, std::string* error) {
  std::string dir = CompilerConfigsDirectory(project, settings);
  if (dir.empty()) return SetError(error, "no compiler configurations folder");
  if (!PrepareDirectory(dir, error)) return false;
  std::string why;
  if (!sys::AtomicWriteFile(sys::PathCatSlash(dir, fileName), text, &why)) return SetError(error, why);
  return true;
}

// The command is searched as a whole, so a path or a target prefix before the name, as in
// "/opt/bin/arm-linux-gcc", still matches.
bool IsGccLike(const CompilerConfig& c) {
  const std::string cc = c.ccCommand().value_or(std::string());
  for (const char* n : {"gcc", "g++", "emcc", "clang"})
    if (cc.find(n) != std::string::npos) return true;
  return false;
}

// A value that is set but empty counts as not set.
std::string TextOr(const OptText& text, const char* fallback) {
  return text && !text->empty() ? *text : std::string(fallback);
}

// A tool command or file extension goes into an assignment as it is; a line
// break would end the assignment, so such a value is replaced by the default.
std::string SafeValue(const OptText& text, const char* fallback, std::string_view what, LogSink* log) {
  std::string value = TextOr(text, fallback);
  if (HasLineBreak(value)) {
    LogBuildMessage(log, "error: the compiler configuration's " + std::string(what) +
                             " holds a line break and is not used\n");
    return fallback;
  }
  return value;
}

// An environment value: '/' for every '\', '#' kept from starting a comment.
std::string EnvironmentValueText(std::string_view value) {
  // For example, C:\sdk#1 becomes C:/sdk\#1.
  std::string out;
  for (char c : value) {
    if (c == '\\') out += '/';
    else if (c == '#') out += "\\#";
    else out += c;
  }
  return out;
}

// The := expands at once, so A, SO and E must be defined above this line. Static library is tested
// first, then shared library, then executable; a target that is none of them gets ".x".
const char* kDefaultOutLine =
    "OUT := $(if $(STATIC_LIBRARY_TARGET),$(A),$(if $(SHARED_LIBRARY_TARGET),$(SO)$(VER),$(if "
    "$(EXECUTABLE_TARGET),$(E),.x)))\n";

}  // namespace

// The result tells whether the project names a folder of its own. The output is filled either way,
// with the project folder itself when it does not.
bool GetCompilerConfigsDir(const Project& project, std::string& out, bool escapeSpaces, bool relative) {
  const std::string sub = project.compilerConfigsDir();
  const bool named = !sub.empty();
  out = named ? sys::PathCatSlash(project.projectDir(), sub) : project.projectDir();
  if (relative) out = sys::MakePathRelative(out, project.projectDir());
  FinishDir(out, escapeSpaces);
  return named;
}

// Falls back to ".configs" when there are no settings or they name no folder. A relative result is
// given only for a folder inside the project; one elsewhere keeps its full path.
bool GetIDECompilerConfigsDir(const Project& project, std::string& out, bool escapeSpaces, bool relative,
                              const IDESettings* settings) {
  settings = SettingsOrHost(settings);
  std::string sub = settings ? std::string(settings->compilerConfigsDir()) : std::string();
  if (sub.empty()) sub = ".configs";
  out = sys::PathCatSlash(project.projectDir(), sub);
  std::string rest;
  if (relative && sys::IsPathInsideOf(out, project.projectDir(), &rest)) out = rest;
  FinishDir(out, escapeSpaces);
  return true;
}

// The project's own folder goes before the IDE's. The path is for the file system and not for
// make, so it is left unescaped and loses the slash that FinishDir added.
std::string CompilerConfigsDirectory(const Project& project, const IDESettings* settings) {
  std::string dir;
  if (!GetCompilerConfigsDir(project, dir, false, false)) GetIDECompilerConfigsDir(project, dir, false, false, settings);
  sys::RemoveTrailingPathSeparator(dir);
  return dir;
}

std::string CompilerCfFileName(const CompilerConfig& compiler) {
  // A configuration without a target platform is taken to build for the host, so the file name
  // always starts with a platform name.
  vardo::com::Platform platform = compiler.targetPlatform;
  if (platform == vardo::com::Platform::unknown) platform = vardo::com::HostPlatform();
  return std::string(vardo::com::PlatformName(platform)) + "-" + CompilerNameForMake(compiler.nameText()) + ".cf";
}

std::string_view CrossPlatformMkText() {
  // The array is declared without a bound, so its length has to come from the separate size
  // symbol. The view points to static data and stays valid.
  return {reinterpret_cast<const char*>(vardo_crossplatform_mk), vardo_crossplatform_mk_size};
}

namespace {

// The IDE's runtime folder becomes the run path of a target only when the
// project links a library of it (the makefile's _LINK_LIBS): a user's own
// library that never links the runtime carries no build folder of ours.
void RuntimeRunPath(std::string& f, const std::string& dir) {
  if (dir.empty()) return;
  // The set sorts the names, so the generated text does not depend on the order in which the
  // folder is read.
  std::set<std::string> names;
  std::error_code ec;
  // Errors go to ec instead of being thrown: an unreadable folder gives no names, and a failure
  // midway keeps those found so far.
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // libvardo.so has 11 characters, so 5 are taken from position 3: "vardo". The length test
    // drops "lib.so", which would leave an empty name.
    if (file.size() > 6 && file.starts_with("lib") && file.ends_with(".so")) names.insert(file.substr(3, file.size() - 6));
  }
  if (names.empty()) return;
  f += "\nRUNTIME_LIBRARIES :=";
  for (const std::string& n : names) f += " " + EscapeNameForMake(n, true);
  // The commas inside the flag are spelled $(comma) because a bare one would start a new argument
  // of call.
  f += "\nLDFLAGS += $(if $(filter $(RUNTIME_LIBRARIES),$(_LINK_LIBS)),$(call quote_text,-Wl$(comma)-rpath$(comma)" +
       EscapeNameForMake(dir) + "),)\n";
}

}  // namespace

// Sections are appended in the order make reads them. A null log is passed on to the helpers as it
// is, and a rejected value never stops the text from being completed.
std::string CompilerCfText(const CompilerConfig& c, bool hasVxSources, LogSink* log) {
  std::string f;
  f.reserve(4096);

  // 1. Environment.
  if (!c.environmentVars().empty()) {
    f += "# ENVIRONMENT VARIABLES\n\n";
    for (const NamedString& v : c.environmentVars()) {
      const std::string name = v.name.value_or(std::string());
      const std::string value = v.string.value_or(std::string());
      if (name.empty()) continue;
      // A blank, ':', '=', '#' or '$' in the name would change how make reads the export line, and
      // a line break would end it.
      if (HasLineBreak(name) || HasLineBreak(value) || name.find_first_of(" \t:=#$") != std::string::npos) {
        // Only the part of the name before a line break is shown, which keeps the message on one
        // line.
        LogBuildMessage(log, "error: the environment variable " + name.substr(0, name.find_first_of("\r\n")) +
                                 " cannot be written to the compiler configuration file and is left out\n");
        continue;
      }
      f += "export " + name + " := " + EnvironmentValueText(value) + "\n";
    }
    f += "\n";
  }

  // 2-3. Prefixes and extensions.
  f += "# PREFIXES AND EXTENSIONS\n";
  f += "VX := .vx\nS := .sym\nI := .imp\nB := .bowl\nC := .c\n";
  f += "O := ." + SafeValue(c.objectFileExtStored(), "o", "object file extension", log) + "\n";
  f += "A := ." + SafeValue(c.staticLibFileExt(), "a", "static library extension", log) + "\n";
  // The default is itself a make expression, so the choice between dll, dylib and so is left to
  // the target platform at build time.
  f += "SO := ." +
       SafeValue(c.sharedLibFileExt(), "$(if $(WINDOWS_TARGET),dll,$(if $(OSX_TARGET),dylib,so))",
                 "shared library extension", log) +
       "\n";
  // Empty means that the configuration sets no extension; section 5 tests this again. A configured
  // one is stored without its dot, which is added here.
  const std::string exeExt = SafeValue(c.executableFileExt(), "", "executable extension", log);
  f += "E := " + (exeExt.empty() ? std::string("$(if $(WINDOWS_TARGET),.exe,)") : "." + exeExt) + "\n";
  f += kDefaultOutLine;
  f += "LP := $(if $(WINDOWS_TARGET),$(if $(STATIC_LIBRARY_TARGET),lib,),lib)\n";
  f += "HOST_E := $(if $(WINDOWS_HOST),.exe,)\n";
  f += "HOST_SO := $(if $(WINDOWS_HOST),.dll,$(if $(OSX_HOST),.dylib,.so))\n";
  f += "HOST_LP := $(if $(WINDOWS_HOST),$(if $(STATIC_LIBRARY_TARGET),lib,),lib)\n";

  // 4. Options.
  f += "# TOOLCHAIN\n\n# OPTIONS\n";
  if (c.resourcesDotVak) f += "ifndef STATIC_LIBRARY_TARGET\n   USE_RESOURCES_VAK := defined\nendif\n";
  // The assignment has no line break of its own; the one that starts the next literal ends it.
  if (c.noStripTarget) f += "NOSTRIP := defined";
  f += "\n# EXTENSIONS\n";

  // 5. OUT again: the executable's own extension, when the configuration has one.
  if (exeExt.empty())
    f += kDefaultOutLine;
  else
    f += "OUT := $(if $(STATIC_LIBRARY_TARGET),$(A),$(if $(SHARED_LIBRARY_TARGET),$(SO)$(VER),$(E)))\n";

  // 6. Prefix and sysroot.
  const std::string prefix = SafeValue(c.gnuToolchainPrefix(), "", "toolchain prefix", log);
  if (!prefix.empty()) f += "GCC_PREFIX := " + prefix + "\n\n";
  const std::string sysroot = SafeValue(c.sysroot(), "", "sysroot", log);
  if (!sysroot.empty()) f += "SYSROOT := " + sysroot + "\n\n";

  // 7. Compilers.
  const std::string tools = "$(CCACHE_COMPILE)$(DISTCC_COMPILE)$(GCC_PREFIX)";
  f += "CPP := " + tools + SafeValue(c.cppCommand(), cppDefaultCommand, "preprocessor command", log) +
       "$(_SYSROOT)\n";
  f += "CC := " + tools + SafeValue(c.ccCommand(), ccDefaultCommand, "C compiler command", log) +
       "$(_SYSROOT)$(if $(GCC_CC_FLAGS),$(space)$(GCC_CC_FLAGS),)\n";
  f += "CXX := " + tools + SafeValue(c.cxxCommand(), cxxDefaultCommand, "C++ compiler command", log) +
       "$(_SYSROOT)$(if $(GCC_CXX_FLAGS),$(space)$(GCC_CXX_FLAGS),)\n";

  // 8. The Vx tools, which the IDE can run under its own debugger.
  const std::string vxp = SafeValue(c.vxpCommand(), vxpDefaultCommand, "vxp command", log);
  const std::string vxc = SafeValue(c.vxcCommand(), vxcDefaultCommand, "vxc command", log);
  const std::string vxs = SafeValue(c.vxsCommand(), vxsDefaultCommand, "vxs command", log);
  // The blank before -t belongs to the branch, so nothing is added to the command when the target
  // is not a cross target.
  const char* crossT = "$(if $(CROSS_TARGET), -t $(TARGET_PLATFORM),)";
  const char* vxsTail = "$(if $(OUTPUT_POT), -outputpot,)$(if $(DISABLED_POOLING), -disabled-pooling,)";
  const char* ccFlags = "$(if $(GCC_CC_FLAGS),$(space)$(GCC_CC_FLAGS),)";
  if (hasVxSources) {
    // When the variable is set, make starts the tool through vardo-ide with the tool's own
    // project; otherwise the last branch runs the plain command.
    auto debugged = [](const char* var, const char* tool, const std::string& command) {
      return std::string("$(if $(") + var + "),vardo-ide -debug-start \"$(VARDO_SDK_SRC)/compiler/" + tool + "/" +
             tool + ".vpj\" -debug-work-dir \"${CURDIR}\" -@," + command + ")";
    };
    f += "VXP := " + debugged("VXP_DEBUG", "vxp", vxp) + ccFlags + "\n";
    f += "VXC := " + debugged("VXC_DEBUG", "vxc", vxc) + crossT + ccFlags + "\n";
    f += "VXS := " + debugged("VXS_DEBUG", "vxs", vxs) + crossT + vxsTail + "\n";
  } else {
    f += "VXP := " + vxp + "\n";
    f += "VXC := " + vxc + crossT + "\n";
    f += "VXS := " + vxs + crossT + vxsTail + "\n";
  }

  // 9. The other tools.
  f += "VAK := " + SafeValue(c.vakCommand(), vakDefaultCommand, "vak command", log) + "\n";
  f += "AS := $(GCC_PREFIX)as\n";
  const std::string ld = SafeValue(c.ldCommand(), "", "linker command", log);
  // The prefix is added only to a configured linker: CXX and CC already contain it. Without one, a
  // project with C++ code links through CXX, the rest through CC.
  f += "LD := " + (ld.empty() ? std::string("$(if $(CONTAINS_CXX),$(CXX),$(CC))") : "$(GCC_PREFIX)" + ld) +
       "$(_SYSROOT)$(if $(GCC_LD_FLAGS),$(space)$(GCC_LD_FLAGS),)\n";
  f += "AR := $(GCC_PREFIX)" + SafeValue(c.arCommand(), arDefaultCommand, "archiver command", log) + "\n";
  f += "STRIP := $(GCC_PREFIX)strip\n";

  // 10-12.
  f += "ifdef WINDOWS_TARGET\n"
       "WINDRES := $(GCC_PREFIX)windres\n"
       " ifdef ARCH\n"
       "  ifeq ($(ARCH),x32)\n"
       "WINDRES_FLAGS := -F pe-i386\n"
       "  else\n"
       "   ifeq ($(ARCH),x64)\n"
       "WINDRES_FLAGS := -F pe-x86-64\n"
       "   endif\n"
       "  endif\n"
       " endif\n"
       "endif\n";
  f += "UPX := upx\n\nUPXFLAGS = -9\n\nVAKFLAGS = \n\n";
  // TARGET_ARCH redefines itself on first use: eval stores the compiler's answer as a simple
  // variable, so -dumpmachine is not run again at later uses. On a Windows host the filter below
  // expands it right away and reduces it to x86_64 or i386.
  f += "ifndef ARCH\n"
       "TARGET_ARCH = $(eval TARGET_ARCH :=$(call _as_text,$(shell $(CC) -dumpmachine)))$(TARGET_ARCH)\n"
       " ifdef WINDOWS_HOST\n"
       "  ifneq ($(filter x86_64%,$(TARGET_ARCH)),)\n"
       "     TARGET_ARCH := x86_64\n"
       "  else\n"
       "     TARGET_ARCH := i386\n"
       "  endif\n"
       " endif\n"
       "endif\n\n";

  // 13. Platform options every target of a platform gets.
  f += "# HARD CODED TARGET_PLATFORM-SPECIFIC OPTIONS\n";
  // Makes a Linux link fail on unresolved symbols, which the linker would otherwise accept in a
  // shared library.
  f += "LDFLAGS +=$(if $(LINUX_TARGET), -Wl$(comma)--no-undefined,)\n\n";
  f += "LDFLAGS +=$(if $(OSX_TARGET), -framework cocoa -framework OpenGL,)\n";

  // 14-15.
  const bool gccLike = IsGccLike(c);
  // Turns off gcc's wrapping of messages, so a diagnostic stays on one line.
  if (gccLike) f += "\nCFLAGS += -fmessage-length=0\n";
  auto list = [&](const char* head, const std::vector<std::string>& items, ToolchainFlag flag,
                  LineOutputMethod method) {
    // An empty list writes nothing, not even the head of the assignment.
    if (items.empty()) return;
    f += head;
    // The user's own settings: a make reference in them is meant as one.
    OutputFlags(f, flag, items, method, log, FlagReferences::keep);
    f += "\n";
  };
  // gcc treats -isystem folders as system headers and holds back most warnings from them; other
  // compilers get the plain -I form.
  list("\nCFLAGS +=", c.includeDirs(), gccLike ? ToolchainFlag::_isystem : ToolchainFlag::_I,
       LineOutputMethod::lineEach);
  list("\nCFLAGS +=", c.prepDirectives(), ToolchainFlag::_D, LineOutputMethod::inPlace);
  list("\nLDFLAGS +=", c.libraryDirs(), ToolchainFlag::_L, LineOutputMethod::lineEach);
  if (!c.excludeLibs().empty()) {
    f += "\nEXCLUDED_LIBS =";
    for (const std::string& lib : c.excludeLibs()) {
      // A name with a line break would end the assignment early; it is dropped here without a
      // message.
      if (HasLineBreak(lib)) continue;
      f += " " + lib;
    }
    f += "\n";
  }
  list("\nVXFLAGS +=", c.VxcompilerFlags(), ToolchainFlag::any, LineOutputMethod::inPlace);
  list("\nCFLAGS +=", c.compilerFlags(), ToolchainFlag::any, LineOutputMethod::inPlace);
  list("\nCXXFLAGS +=", c.cxxFlags(), ToolchainFlag::any, LineOutputMethod::inPlace);
  list("\nLDFLAGS +=", c.linkerFlags(), ToolchainFlag::_Wl, LineOutputMethod::inPlace);
  RuntimeRunPath(f, c.runtimeLibraryDir);

  // 16.
  f += "\n\nOFLAGS += $(LDFLAGS)\n";
  // The same flags go to compiling and linking, since object files and link must agree on the
  // architecture.
  f += "ifdef ARCH_FLAGS\nCFLAGS += $(ARCH_FLAGS)\nOFLAGS += $(ARCH_FLAGS)\nendif\n";
  return f;
}

bool GenerateCrossPlatformMk(const Project& project, const std::string* source, const IDESettings* settings,
                             std::string* error) {
  // Only a null source selects the built-in text; a pointer to an empty string writes an empty
  // file.
  std::string_view text = source ? std::string_view(*source) : CrossPlatformMkText();
  return WriteIntoConfigsDir(project, settings, "crossplatform.mk", text, error);
}

bool GenerateCompilerCf(const Project& project, const CompilerConfig& compiler, bool hasVxSources,
                        const IDESettings* settings, LogSink* log, std::string* error) {
  // Rejected configuration values are reported to log and do not change the result; false means
  // that the folder or the file could not be written.
  return WriteIntoConfigsDir(project, settings, CompilerCfFileName(compiler),
                             CompilerCfText(compiler, hasVxSources, log), error);
}

}  // namespace vide
