// Text helpers shared by every makefile writer: escaping of names and flags
// for GNU make (and, inside recipes, for the shell), make words of platforms
// and target types, long file lists in numbered parts, flag, library and
// linker-option lists. Everything here is stateless and appends to a
// std::string; callers hand the finished text to the atomic writer.
//
// Contract with crossplatform.mk: escaped names may contain "$(comma)",
// "$(lparen)", "$(rparen)" and "$(equals)", and the argument of
// "$(call quote_path,...)" is make-escaped text (backslash-space for a
// space) that quote_path turns into one shell word that no tool takes for
// an option or a response file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/com/types.h"
#include "runtime/sys/pathtext.h"
#include "runtime/sys/text.h"

namespace vardo::sys {
class DynamicString;
}

namespace vide {

class LogSink;

enum class GenMakefilePrintTypes : int {
  noPrint = 0,
  objects = 1,
  cObjects = 2,
  symbols = 3,
  imports = 4,
  sources = 5,
  resources = 6,
  Vxsources = 7,
  rcSources = 8,
};

enum class LineOutputMethod : int { inPlace = 0, newLine = 1, lineEach = 2 };

enum class ToolchainFlag : int { any = 0, _D = 1, _I = 2, _isystem = 3, _Wl = 4, _L = 5 };

enum class SingleFileCompileMode : int {
  normal = 0,
  debugPrecompile = 1,
  debugCompile = 2,
  debugGenerateSymbols = 3,
  cObject = 4,
};

// True for the modes in which the Vx tools themselves run under the debugger.
inline constexpr bool Vx_ToolsDebug(SingleFileCompileMode mode) {
  return mode == SingleFileCompileMode::debugPrecompile ||
         mode == SingleFileCompileMode::debugCompile ||
         mode == SingleFileCompileMode::debugGenerateSymbols;
}

// ---- escaping --------------------------------------------------------------
//
// Every name the IDE writes into a makefile is read by make as text: a file
// or folder named "$(shell ...)" must never run anything when make reads the
// makefile. Only the references of directory expressions that the IDE
// substitutes itself stay references (EscapeDirExpressionForMake).

// Escapes `input` for make text.
// - A space becomes the byte 0x7F with `hideSpace` (crossplatform.mk's shwspace
//   turns it back), else backslash-space.
// - With `allowVars`, "$(...)" references (nested ones included) are copied
//   as they are; every other '$' is doubled. Names are escaped without:
//   their every '$' is doubled.
// - '(' and ')' outside a reference become $(lparen) / $(rparen), ',' outside
//   a reference becomes $(comma), '=' becomes $(equals): make does not
//   understand backslashes before them, a bare one would break the $(if ...)
//   and $(call ...) wrappers, and a bare '=' turns a rule into an assignment.
// - '#' gets a backslash (unescaped it comments out the rest of the line).
// - '"' and '&' are copied: make gives them no meaning, and a backslash
//   before them would become part of the name.
// The helper variables are crossplatform.mk's: the text is for lines that
// make expands after that file is included.
// `allowDblQuote` has no effect; it is kept for the callers' argument lists.
std::string EscapeForMake(std::string_view input, bool hideSpace, bool allowVars,
                          bool allowDblQuote = false);
void EscapeForMakeToString(std::string& output, std::string_view input, bool hideSpace,
                           bool allowVars, bool allowDblQuote = false);
void EscapeForMakeToDynString(vardo::sys::DynamicString& output, std::string_view input,
                              bool hideSpace, bool allowVars, bool allowDblQuote = false);

// A name as make text (EscapeForMake without references).
inline std::string EscapeNameForMake(std::string_view name, bool hideSpace = false) {
  return EscapeForMake(name, hideSpace, false);
}

// A directory expression (objects and target folders, node folders, include
// and library folders) as make text. The references the IDE substitutes
// itself stay make references, so that make and the IDE name the same
// folder: its keywords become the makefile's own variables ($(conf) and
// $(CONFIG) both $(CONFIG); $(MODULE), $(PLATFORM), $(COMPILER),
// $(DEBUG_SUFFIX), $(COMPILER_SUFFIX)) and a reference to a plain variable
// name ($(HOME)) stays one. Everything else, "$(shell ...)" included, is
// written literally.
std::string EscapeDirExpressionForMake(std::string_view expression, bool hideSpace = false);

// The pieces of a directory expression as the IDE reads it: literal text,
// keywords (`keyword` names the make variable) and plain variable references.
struct DirExpressionPiece {
  enum Kind { literal, keyword, variable } kind = literal;
  std::string_view text;  // the literal text, or the reference's name as written
  const char* makeVariable = nullptr;  // for keywords: CONFIG, MODULE, ...
};
std::vector<DirExpressionPiece> SplitDirExpression(std::string_view expression);

// A value written after ":=" before crossplatform.mk is included (MODULE,
// VERSION, CONFIG): '$' doubled, '#' and spaces escaped; nothing that needs
// the helper variables, which are not defined yet.
std::string EscapeValueForMake(std::string_view value);

// Why make cannot carry `name` where it names a file it builds or reads (a
// target, a prerequisite, a folder of them), as a phrase for the build log
// ("';', which make reads as the start of a recipe"); nullopt when it can.
// ';', ':', '%', '|', the wildcards '*', '?' and '[', control characters, a
// backslash before a blank, '#' or another backslash or at the end, and a
// leading '~' (`atStart`: the name begins a path) cannot be written.
std::optional<std::string> WhyMakeCannotExpress(std::string_view name, bool atStart = true);
// Why an include line cannot name a file in `folder` (wildcards, control
// characters, a leading '~', escaping backslashes); nullopt when it can.
std::optional<std::string> WhyIncludeCannotExpress(std::string_view folder);
// The same for the literal parts of a directory expression.
std::optional<std::string> WhyMakeCannotExpressDirExpression(std::string_view expression);

// Logs the build-log error for a name make cannot carry: "error: the <what>
// <name> holds <why>; <advice>". Returns false so callers can write
// `return RefuseMakeName(...)`.
bool RefuseMakeName(LogSink* log, std::string_view what, std::string_view name, std::string_view why,
                    std::string_view advice = "rename it to build the project");

// True when an option text holds a line feed or carriage return; such text
// would end the make assignment and turn the rest into make syntax.
bool HasLineBreak(std::string_view text);

// Whether "$(...)" in a flag stays a make reference. Flags of the project
// are text (the project may come from anyone); flags of the user's own
// compiler configuration may name make variables.
enum class FlagReferences { asText, keep };

// Makes one flag safe inside a recipe: every '$' doubled (with `keep`:
// references stay), '#' escaped for make, and the whole flag single-quoted
// for the shell unless it consists of characters the shell treats as plain
// text. A define like X=1;cmd thus reaches the compiler as one argument and
// never runs cmd.
std::string QuoteFlagForShell(std::string_view flag, FlagReferences refs = FlagReferences::asText);
// The same for a flag placed inside a make function call such as
// $(if $(LINUX_TARGET),...,): commas and parentheses outside references
// become $(comma), $(lparen) and $(rparen).
std::string QuoteFlagForFunctionArgument(std::string_view flag,
                                         FlagReferences refs = FlagReferences::asText);

// Splits a user's option text into shell words (blanks separate words;
// '...', "..." and backslashes group as in the shell) and quotes each word
// with QuoteFlagForShell. nullopt when the text has a line break or an
// unterminated quote.
std::optional<std::string> QuoteOptionTextForShell(std::string_view text,
                                                   FlagReferences refs = FlagReferences::asText);

// ---- words -------------------------------------------------------------------

using vardo::sys::CamelCase;

// "WINDOWS_TARGET", "LINUX_TARGET", "OSX_TARGET"; "ERROR_BAD_TARGET" otherwise.
const char* PlatformToMakefileTargetVariable(vardo::com::Platform platform);
const char* PlatformToMakefileTargetVariable(int platform);

// "executable" for 1, "sharedlib" for 2, "staticlib" for 3, "unknown" otherwise
// (the values of TargetTypes).
const char* TargetTypeToMakefileVariable(int targetType);
template <typename E>
  requires std::is_enum_v<E>
const char* TargetTypeToMakefileVariable(E targetType) {
  return TargetTypeToMakefileVariable(static_cast<int>(targetType));
}

// ---- lists -------------------------------------------------------------------

// Measured length limit of one part of a file list.
inline constexpr int kFileListPartLimit = 1536;

// Writes the list variable `name` (in numbered parts when the measured items
// exceed the limit), returns the number of parts and empties `list`.
// `varStringLenDiffs` gives the extra length of make references that expand
// to longer text ("$(OBJ)" -> 30).
int OutputFileList(std::string& f, std::string_view name, std::vector<std::string>& list,
                   const std::map<std::string, int>& varStringLenDiffs,
                   std::string_view prefix = {});

// The item counts of the parts OutputFileList would write (exposed for tests).
std::vector<int> SplitFileListParts(const std::vector<std::string>& list,
                                    const std::map<std::string, int>& varStringLenDiffs);

// Recipe lines that append a list (all of its parts) to a list file.
void OutputFileListActions(std::string& f, std::string_view name, int parts,
                           std::string_view fileName);

// Recipe lines that delete every file named by the underscore form of a list.
void OutputCleanActions(std::string& f, std::string_view name, int parts);

// Writes a flag list with the prefix of `flag`. Items with a line break are
// refused: left out, logged, and the result is false. Folders (_I, _isystem,
// _L) are directory expressions, other items flags, with `refs` deciding
// whether a "$(...)" in them stays a reference.
bool OutputFlags(std::string& f, ToolchainFlag flag, const std::vector<std::string>& list,
                 LineOutputMethod lineMethod, LogSink* log = nullptr,
                 FlagReferences refs = FlagReferences::asText);

// Writes a library list: objects and archives (.o, .a) as quoted paths,
// shared libraries (.so, .dylib; "lib" prefix dropped) and bare names
// through $(call _L,...), which quotes the -l option. Names are text.
// Extensions are compared without regard to case.
void OutputLibraries(std::string& f, const std::vector<std::string>& list);

// How a link takes a library entry: a file named directly (an object or an
// archive) or a name the linker looks up as -l<name>.
struct LibraryEntry {
  bool file = false;
  std::string_view name;  // the file, or the -l name
};
LibraryEntry ClassifyLibrary(std::string_view lib);

// The project's own library folders and libraries as plain lists, one word
// each (spaces as 0x7F), for crossplatform.mk's link_files: "_LINK_DIRS +=",
// "_LINK_LIBS +=" (the -l names) and "_LINK_FILES +=" (objects and archives)
// lines, each only when it names something (then the result is true).
bool OutputLinkFolders(std::string& f, const std::vector<std::string>& dirs);
bool OutputLinkLibraries(std::string& f, const std::vector<std::string>& libs);

// ---- linker options ----------------------------------------------------------

// The GCC driver options that go to the link line unchanged.
const std::vector<std::string>& driverLinkFlags();

// Whether a linker option must go through "-Wl,": false for an option that
// already carries "-Wl,", for the driver options of driverLinkFlags and for
// the common driver options (-pthread, -fsanitize=..., -flto, -fopenmp,
// -m32/-m64, -L..., -l..., ...), true otherwise.
bool IsLinkerOnlyFlag(std::string_view option);

// Writes the linker-option split: driver options first as they are (each
// quoted for the shell), then one " -Wl,a,b,..." fragment with the
// linker-only options in order. Options with a line break are refused
// (logged, left out, result false).
bool OutputLinkerOptions(std::string& f, const std::vector<std::string>& options,
                         LogSink* log = nullptr);

// ---- file names ----------------------------------------------------------------

// "<project>-<config>.Makefile", or "<project>.Makefile" without a configuration.
std::string GetMakefileName(std::string_view projectName, const std::string* configName);

// "$(LP)" for libraries, then the target file name, then "$(OUT)".
std::string GetMakefileTargetFileName(int targetType, std::string_view targetFileName);

// Case-insensitive ASCII comparison, the one rule for extension tests.
using vardo::sys::EqualsNoCase;

}  // namespace vide
