// The command lines of make (build, objects folder, clean) and of the GCC
// version probe. Each is composed once as an argument vector, which is what
// starts the child, and as the text that the log shows and tests compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "buildsystem/maketext.h"
#include "project/projectview_iface.h"
#include "runtime/sys/environment.h"

namespace vide {

class CompilerConfig;

struct CommandLine {
  std::string text;               // for the log and the tests only
  std::vector<std::string> argv;  // what is started
};

// The inputs of a make command line.
struct MakeInvocation {
  std::string makeCommand;
  SingleFileCompileMode mode = SingleFileCompileMode::normal;
  std::string cfDir;           // configuration-files folder, make form (escaped spaces, trailing '/')
  std::string targetPlatform;  // "" for the host's own platform
  int bitDepth = 0;
  bool useValgrind = false;
  std::string compilerName;  // camel-cased
  bool noStripTarget = false;
  bool ccNoCaret = false;   // the C compiler takes -fno-diagnostics-show-caret
  bool cxxNoCaret = false;  // the C++ compiler does
  int numJobs = 1;
  bool ccacheEnabled = false;
  bool distccEnabled = false;
  std::vector<std::string> targets;  // empty for a whole build
  std::string projectDir;
  BuildOutputMode outputMode = BuildOutputMode::normal;
  std::string makefilePath;
};

// The target-platform text of make's command line: empty when the compiler
// configuration builds for the host (or names no platform), else the
// platform's name, which also names its .cf file.
std::string TargetPlatformText(const CompilerConfig& compiler);
// make's job count: at least 1 (make refuses -j0).
int JobCount(int numJobs);

CommandLine ComposeMakeCommand(const MakeInvocation& m);
CommandLine ComposeObjDirCommand(const MakeInvocation& m);
CommandLine ComposeCleanCommand(const MakeInvocation& m, CleanType cleanType);

// ---- GCC version probe

enum class GccVersionInfo : int { unknown = 0, pre4_8 = 1, post4_8 = 2 };
GccVersionInfo GetVersionInfo(std::string_view version);
// The version text of a first "--version" line: the last dotted number
// outside parentheses; "" when there is none.
std::string VersionFromFirstLine(std::string_view line);
// Runs "<gnuToolchainPrefix><command> --version" in `env`; unknown when the
// configuration has no C compiler command, the program does not start or
// its first line carries no version.
GccVersionInfo ProbeGccVersion(const CompilerConfig& compiler, std::string_view command,
                               const vardo::sys::Environment& env);

// Splits a command text as a POSIX shell would split it into words (blanks
// separate words; '...', "..." and backslashes group and are removed); no
// expansion of any kind happens. Used for the tool command taken out of
// make's dry-run listing. Empty on an unterminated quote.
std::vector<std::string> SplitCommandWords(std::string_view text);
// The workspace's argument text of a run as arguments: the same grouping,
// and with an unterminated quote the words split at blanks only. Nothing in
// the text is ever expanded or interpreted.
std::vector<std::string> RunArgumentsFromText(std::string_view text);

}  // namespace vide
