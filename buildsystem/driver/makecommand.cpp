/*
 * Composes the command lines that start make and finds out how old a GCC is. The three Compose
 * functions fill a Composer with pairs of log text and arguments, share PlatformAndArch and Tail
 * for the parts they have in common, and hand back its CommandLine. ProbeGccVersion runs the
 * compiler, passes the first line it prints to VersionFromFirstLine and grades the result with
 * GetVersionInfo. The word splitters at the end work on plain text alone; RunArgumentsFromText
 * builds on SplitCommandWords and cuts at blanks when that yields nothing. No state is kept
 * between calls.
 */
#include "buildsystem/driver/makecommand.h"

#include <cctype>
#include <cstdlib>

#include "runtime/com/types.h"
#include "runtime/sys/dualpipe.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace {

// Builds the text and the argument vector side by side: `text` pieces are
// the exact text of the log form, `Arg` adds one argument.
struct Composer {
  CommandLine line;
  Composer& Text(std::string_view t) {
    line.text.append(t);
    return *this;
  }
  // Nothing ties the two forms together: separating blanks and shell quotes go into Text alone,
  // and an option added with one call but not the other makes the log differ from what is started.
  Composer& Arg(std::string a) {
    line.argv.push_back(std::move(a));
    return *this;
  }
};

const char* BitDepthText(int bitDepth) { return bitDepth == 32 ? "32" : bitDepth == 64 ? "64" : ""; }

// Both pieces begin with a blank and end without one, so either may be left out without spoiling
// the spacing of the text.
void PlatformAndArch(Composer& c, const MakeInvocation& m) {
  if (!m.targetPlatform.empty()) {
    c.Text(" TARGET_PLATFORM=").Text(m.targetPlatform).Arg("TARGET_PLATFORM=" + m.targetPlatform);
  }
  if (m.bitDepth != 0) {
    c.Text(" ARCH=").Text(BitDepthText(m.bitDepth)).Arg(std::string("ARCH=") + BitDepthText(m.bitDepth));
  }
}

// make changes to the -C folder before it reads makefiles, so a relative makefilePath is resolved
// against projectDir.
void Tail(Composer& c, const MakeInvocation& m, bool dryRun) {
  c.Text(" -C \"").Text(m.projectDir).Text("\"").Arg("-C").Arg(m.projectDir);
  if (m.outputMode == BuildOutputMode::verbose) c.Text(" V=1").Arg("V=1");
  if (dryRun) c.Text(" -n").Arg("-n");
  c.Text(" -f \"").Text(m.makefilePath).Text("\"").Arg("-f").Arg(m.makefilePath);
}

}  // namespace

std::string TargetPlatformText(const CompilerConfig& compiler) {
  using vardo::com::Platform;
  if (compiler.targetPlatform == Platform::unknown || compiler.targetPlatform == vardo::com::HostPlatform())
    return {};
  return vardo::com::PlatformName(compiler.targetPlatform);
}

int JobCount(int numJobs) { return numJobs < 1 ? 1 : numJobs; }

CommandLine ComposeMakeCommand(const MakeInvocation& m) {
  // When true, --always-make is added so that up-to-date targets are listed too, Tail gets its dry
  // run, and CCACHE and DISTCC are left out even if they are enabled.
  bool toolsDebug = Vx_ToolsDebug(m.mode);
  Composer c;
  c.Text(m.makeCommand).Arg(m.makeCommand).Text(" ");
  switch (m.mode) {
    case SingleFileCompileMode::debugPrecompile: c.Text("VXP_DEBUG=y ").Arg("VXP_DEBUG=y"); break;
    case SingleFileCompileMode::debugCompile: c.Text("VXC_DEBUG=y ").Arg("VXC_DEBUG=y"); break;
    case SingleFileCompileMode::debugGenerateSymbols: c.Text("VXS_DEBUG=y ").Arg("VXS_DEBUG=y"); break;
    default: break;
  }
  // The quotes stand in the text only; an argument vector passes through no shell that would
  // remove them.
  c.Text("CF_DIR=\"").Text(m.cfDir).Text("\"").Arg("CF_DIR=" + m.cfDir);
  PlatformAndArch(c, m);
  if (m.useValgrind) c.Text(" DISABLED_POOLING=1").Arg("DISABLED_POOLING=1");
  c.Text(" COMPILER=").Text(m.compilerName).Arg("COMPILER=" + m.compilerName);
  if (m.noStripTarget) c.Text(" NOSTRIP=y").Arg("NOSTRIP=y");
  c.Text(" ");
  if (toolsDebug) c.Text("--always-make ").Arg("--always-make");
  if (m.ccNoCaret) c.Text("GCC_CC_FLAGS=-fno-diagnostics-show-caret ").Arg("GCC_CC_FLAGS=-fno-diagnostics-show-caret");
  if (m.cxxNoCaret)
    c.Text("GCC_CXX_FLAGS=-fno-diagnostics-show-caret ").Arg("GCC_CXX_FLAGS=-fno-diagnostics-show-caret");
  std::string jobs = "-j" + std::to_string(JobCount(m.numJobs));
  // This blank and the one before each target add up: four jobs and the target "all" give "-j4
  // all". The text is compared by tests, so the double blank matters.
  c.Text(jobs).Arg(jobs).Text(" ");
  if (m.ccacheEnabled && !toolsDebug) c.Text("CCACHE=y ").Arg("CCACHE=y");
  if (m.distccEnabled && !toolsDebug) c.Text("DISTCC=y ").Arg("DISTCC=y");
  for (const std::string& t : m.targets) c.Text(" ").Text(t).Arg(t);
  Tail(c, m, toolsDebug || m.outputMode == BuildOutputMode::justPrint);
  return c.line;
}

CommandLine ComposeObjDirCommand(const MakeInvocation& m) {
  Composer c;
  c.Text(m.makeCommand).Arg(m.makeCommand);
  c.Text(" CF_DIR=\"").Text(m.cfDir).Text("\"").Arg("CF_DIR=" + m.cfDir);
  PlatformAndArch(c, m);
  c.Text(" COMPILER=").Text(m.compilerName).Arg("COMPILER=" + m.compilerName);
  c.Text(" objdir").Arg("objdir");
  // Unlike in a build, m.mode plays no part here; only justPrint asks for -n.
  Tail(c, m, m.outputMode == BuildOutputMode::justPrint);
  return c.line;
}

CommandLine ComposeCleanCommand(const MakeInvocation& m, CleanType cleanType) {
  Composer c;
  c.Text(m.makeCommand).Arg(m.makeCommand);
  c.Text(" CF_DIR=\"").Text(m.cfDir).Text("\"").Arg("CF_DIR=" + m.cfDir);
  PlatformAndArch(c, m);
  c.Text(" COMPILER=").Text(m.compilerName).Arg("COMPILER=" + m.compilerName);
  const char* target = cleanType == CleanType::realClean     ? "realclean"
                       : cleanType == CleanType::cleanTarget ? "cleantarget"
                                                             : "clean";
  c.Text(" ").Text(target).Arg(target);
  Tail(c, m, m.outputMode == BuildOutputMode::justPrint);
  return c.line;
}

// ---------------------------------------------------------------- GCC probe

GccVersionInfo GetVersionInfo(std::string_view version) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= version.size() && parts.size() < 16) {
    std::size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!part.empty()) parts.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.empty()) return GccVersionInfo::unknown;
  // Major times 1000 plus minor: "4.8.5" gives 4008 and counts as post4_8, "4.7" gives 4007 and
  // does not, a bare "13" gives 13000. atol returns 0 for text without leading digits, so "abc"
  // ends as unknown.
  long value = 1000L * std::atol(std::string(parts[0]).c_str());
  if (parts.size() >= 2) value += std::atol(std::string(parts[1]).c_str());
  if (value <= 0) return GccVersionInfo::unknown;
  return value >= 4008 ? GccVersionInfo::post4_8 : GccVersionInfo::pre4_8;
}

std::string VersionFromFirstLine(std::string_view line) {
  std::string version;
  bool inParens = false;
  std::size_t i = 0;
  int tokens = 0;
  while (i < line.size() && tokens < 128) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::string_view token = line.substr(start, i - start);
    if (token.empty()) break;
    ++tokens;
    if (token.front() == '(') {
      // A token such as "(GCC)" closes itself and leaves inParens alone, while "(Built" opens a
      // group that lasts until a token ending in ')'. Of "gcc (Built 9.1) 4.8.5" only 4.8.5 is
      // taken.
      if (token.back() != ')' || token.size() == 1) inParens = true;
      continue;
    }
    if (token.back() == ')') {
      inParens = false;
      continue;
    }
    if (inParens) continue;
    if (std::isdigit(static_cast<unsigned char>(token.front())) && token.find('.') != std::string_view::npos)
      version = token;
  }
  return version;
}

GccVersionInfo ProbeGccVersion(const CompilerConfig& compiler, std::string_view command,
                               const vardo::sys::Environment& env) {
  if (!compiler.ccCommandIsSet() || command.empty()) return GccVersionInfo::unknown;
  std::string program = compiler.gnuToolchainPrefix().value_or("") + std::string(command);
  vardo::sys::DualPipeOptions options;
  options.environment = env;
  auto pipe = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError,
                                       {program, "--version"}, options);
  if (!pipe) return GccVersionInfo::unknown;
  std::string first;
  bool got = pipe->GetLine(first, 5000);
  // Comes before the test of `got`, so the child is ended whether or not a line arrived; nothing
  // after the first line is needed.
  pipe->Terminate(std::chrono::milliseconds(500));
  if (!got) return GccVersionInfo::unknown;
  std::string version = VersionFromFirstLine(first.substr(0, 1024));
  return version.empty() ? GccVersionInfo::unknown : GetVersionInfo(version);
}

// ---------------------------------------------------------------- words

std::vector<std::string> SplitCommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that a pair of quotes with nothing between them still counts:
  // a '' b gives three words.
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A backslash at the very end has nothing to escape; it falls through to the last branch,
    // which keeps it.
    if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
    } else if (c == '\'') {
      std::size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return {};
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Within double quotes a backslash is dropped only before these four characters; "a\n"
        // keeps both the backslash and the n.
        if (text[j] == '\\' && j + 1 < text.size() &&
            (text[j + 1] == '"' || text[j + 1] == '\\' || text[j + 1] == '$' || text[j + 1] == '`'))
          ++j;
        word += text[j];
      }
      if (j >= text.size()) return {};
      i = j;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> RunArgumentsFromText(std::string_view text) {
  std::vector<std::string> words = SplitCommandWords(text);
  // An empty result has two causes: blank text, for which it is the answer, or an open quote. Only
  // the second goes on to the loop, where the text it's late becomes the two words it's and late.
  if (!words.empty() || text.find_first_not_of(" \t\n") == std::string_view::npos) return words;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = text.find_first_not_of(" \t\n", i);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t\n", start);
    words.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    i = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

}  // namespace vide
