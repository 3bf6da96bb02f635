/*
 * Turns the output of make into the messages of the build log and counts errors and warnings.
 * HandleLine sorts out make's own messages and the tool calls first; a compiler or linker call
 * sets the flags compiling_, precompiling_ and linking_, and these decide whether the lines after
 * it are logged as they are or parsed by HandleMessageLine. Parsed lines get their path resolved
 * through two caches and are written by WriteParsedLine. Finish comes last, since its summary and
 * result rest on the counts. LineSplitter cuts incoming text into lines, which it hands out as
 * views of its own buffers.
 */
#include "buildsystem/driver/outputparser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "buildsystem/driver/buildlog.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

// Bounds only the path taken from a line. The message part is cut at the colon, not at this
// length, so a longer path loses its end but the message stays whole.
constexpr std::size_t maxModulePath = 796;

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// How common a byte is in compiler output; lower is rarer. The order is
// that of a noisy gcc build's log, most common first.
constexpr int Commonness(char c) {
  constexpr std::string_view byRank =
      " entrsoicua:mgdp/lf1-h.w243xyW[]6kv5b70*89_I=,%{}'ROEPS\"jYCDTVNA@L";
  // The first character of the table gets the highest value, the last one gets 1, and a character
  // not in the table gets 0 and so counts as the rarest.
  const std::size_t at = byRank.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(byRank.size() - at);
}

// A word searched for by its rarest character: string_view::find stops at
// every occurrence of the first one (an 'e', a blank), which made searching
// the largest cost of parsing a chatty build.
class Needle {
 public:
  // A literal word: its rarest character is picked when compiling.
  template <std::size_t N>
  consteval Needle(const char (&text)[N]) : Needle(std::string_view(text, N - 1)) {}
  // Keeps a view, so the text must outlive the needle; literals and static constants do. On a tie
  // the earlier character stays the pivot. For "error:" the colon ranks behind the letters, which
  // makes pivot_ 5.
  constexpr Needle(std::string_view text) : text_(text) {
    for (std::size_t i = 1; i < text.size(); ++i)
      if (Commonness(text[i]) < Commonness(text[pivot_])) pivot_ = i;
  }
  std::size_t In(std::string_view s, std::size_t from = 0) const {
    const std::size_t n = text_.size();
    // The order of the tests matters: from >= s.size() is ruled out before the subtraction, which
    // would otherwise wrap around. An empty word is reported as not found.
    if (n == 0 || from >= s.size() || s.size() - from < n) return std::string_view::npos;
    const char* base = s.data();
    // Stopping here leaves room for the whole word around each hit, so the comparisons below stay
    // inside s. With 10 characters and "error:" (length 6, pivot 5) the last place is 9, where the
    // word would start at 4.
    const char* last = base + s.size() - n + pivot_;  // the pivot's last possible place
    for (const char* p = base + from + pivot_; p <= last;) {
      const void* hit = std::memchr(p, text_[pivot_], static_cast<std::size_t>(last - p) + 1);
      if (!hit) break;
      const char* at = static_cast<const char*>(hit) - pivot_;
      // Most places of the pivot are told apart by the word's ends, without a call.
      if (at[0] == text_[0] && at[n - 1] == text_[n - 1] && std::memcmp(at, text_.data(), n) == 0)
        return static_cast<std::size_t>(at - base);
      p = static_cast<const char*>(hit) + 1;
    }
    return std::string_view::npos;
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  std::size_t pivot_ = 0;
};

inline std::size_t Find(std::string_view s, const Needle& needle, std::size_t from = 0) { return needle.In(s, from); }
inline bool Contains(std::string_view s, const Needle& needle) { return needle.In(s) != std::string_view::npos; }

bool ContainsIgnoreCase(std::string_view s, std::string_view p) {
  if (p.empty()) return true;
  auto it = std::search(s.begin(), s.end(), p.begin(), p.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != s.end();
}

// The first ':' at or after `from`. A single letter followed by ":/" or ":\"
// is a drive letter; the colon after it is the one wanted.
std::size_t FindColon(std::string_view line, std::size_t from) {
  std::size_t colon = line.find(':', from);
  if (colon == std::string_view::npos) return colon;
  // In "C:/x/foo.c:12" the first colon is at 1, right after a letter and before a slash, so the
  // search goes on and returns 10. Taking the first one would make "C" the module path.
  if (colon == from + 1 && std::isalpha(static_cast<unsigned char>(line[from])) && colon + 1 < line.size() &&
      (line[colon + 1] == '/' || line[colon + 1] == '\\'))
    colon = line.find(':', colon + 1);
  return colon;
}

// The first argument of `text` as the shell reads it: the generated
// makefile quotes paths with single quotes; double quotes and backslashes
// group as well. Nothing is expanded.
std::string FirstArgument(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  std::string word;
  if (i == std::string_view::npos) return word;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t') break;
    if (c == '\'') {
      std::size_t end = text.find('\'', i + 1);
      // An open quote takes everything up to the end of the text, unlike SplitCommandWords, which
      // gives up: a file name for the log is still wanted here.
      if (end == std::string_view::npos) end = text.size();
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && std::string_view("\\\"$`").find(text[i + 1]) != std::string_view::npos)
          ++i;
        word += text[i];
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
    } else {
      word += c;
    }
  }
  return word;
}

std::string_view LastComponent(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtensionOf(std::string_view fileName) {
  std::size_t dot = fileName.rfind('.');
  // A name that merely starts with a dot, such as ".hidden", has no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return fileName.substr(dot + 1);
}

// Lines of ld that only name the function the next message belongs to.
bool IsLinkerContext(std::string_view text) {
  // The capital letter and the kind of quote vary between ld messages, hence the four spellings.
  // HandleLinkerMessage logs such a line without counting it.
  return Contains(text, ": in function `") || Contains(text, ": in function '") ||
         Contains(text, ": In function ") || Contains(text, ": in function \xE2\x80\x98");
}

}  // namespace

ParserTools ParserToolsFrom(const CompilerConfig& c) {
  // An unset command becomes empty text, which the parser's constructor relies on to tell which
  // tools exist.
  auto text = [](const OptText& t) { return t ? *t : std::string(); };
  ParserTools t;
  t.makeCommand = text(c.makeCommand());
  t.vxpCommand = text(c.vxpCommand());
  t.vxcCommand = text(c.vxcCommand());
  t.vxsCommand = text(c.vxsCommand());
  t.vakCommand = text(c.vakCommand());
  t.cppCommand = text(c.cppCommand());
  t.ccCommand = text(c.ccCommand());
  t.cxxCommand = text(c.cxxCommand());
  t.arCommand = text(c.arCommand());
  t.gnuToolchainPrefix = text(c.gnuToolchainPrefix());
  t.ccacheEnabled = c.ccacheEnabled;
  t.distccEnabled = c.distccEnabled;
  return t;
}

bool BuildOutputPaths::FileExists(const std::string& path) const {
  struct stat st;
  // stat also succeeds for a folder, so this means that something exists at the path, not that it
  // is a regular file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> BuildOutputPaths::FindNodeFile(const std::string&, const std::string&) const {
  return std::nullopt;
}

BuildOutputParser::BuildOutputParser(const ParserTools& t, const BuildOutputPaths& paths, LogSink& log)
    : paths_(paths), log_(log) {
  projectDir_ = paths.ProjectDir();
  mainProjectDir_ = paths.MainProjectDir();
  makeCommand_ = t.makeCommand;
  makeBaseName_ = std::string(LastComponent(t.makeCommand));

  // The launchers come before the toolchain prefix: with ccache on, the prefix "arm-" and the
  // command "gcc", cc_ becomes "ccache arm-gcc ". The closing blank keeps it from matching a
  // longer program name such as "arm-gcc-ar".
  std::string launcher;
  if (t.ccacheEnabled) launcher += "ccache ";
  if (t.distccEnabled) launcher += "distcc ";
  launcher += t.gnuToolchainPrefix;
  // Prefixes of unset commands are a lone blank, which no test text begins
  // with (leading blanks are dropped); Prefix::Matches refuses them anyway.
  precompiler_.text = t.vxpCommand + " ";
  compiler_.text = t.vxcCommand + " ";
  symbolWriter_.text = t.vxsCommand + " ";
  resourceArchiver_.text = t.vakCommand + " ";
  preprocessor_.text = launcher + t.cppCommand + " ";
  // Without this test an unset command would leave just the launcher and prefix, and "ccache "
  // followed by a blank is no longer the lone blank that marks a missing tool.
  cc_.text = t.ccCommand.empty() ? " " : launcher + t.ccCommand + " ";
  cxx_.text = t.cxxCommand.empty() ? " " : launcher + t.cxxCommand + " ";
  archiver_.text = t.arCommand.empty() ? " " : t.gnuToolchainPrefix + t.arCommand + " ";
  strip_.text = t.gnuToolchainPrefix + "strip ";
  resourceCompiler_.text = t.gnuToolchainPrefix + "windres ";

  // Starts at the length of "mkdir ", which HandleLine tests besides the tool prefixes. The width
  // has to exceed the longest prefix, because HandleLine drops a blank at the end of its test
  // text: cut exactly after "windres ", the text would lose the blank that the prefix ends with.
  // That prefix alone has 8 characters and makes the width at least 10.
  std::size_t longest = 6;
  for (const Prefix* p : {&precompiler_, &compiler_, &symbolWriter_, &resourceArchiver_, &preprocessor_, &cc_,
                          &cxx_, &archiver_, &strip_, &resourceCompiler_})
    longest = std::max(longest, p->text.size() + 1);
  testWidth_ = longest + 1;
}

void BuildOutputParser::LogLine(std::string_view line) {
  out_.assign(line);
  out_ += '\n';
  log_.Log(out_);
}

// A message of make itself: the make program's name (as configured, or its
// base name, which is what make prints) followed by ':' or by "[N]:".
bool BuildOutputParser::IsMakeMessage(std::string_view line, std::size_t& afterColon) const {
  for (const std::string* name : {&makeCommand_, &makeBaseName_}) {
    // Both names are tried because the configured one may carry a folder. A name that merely
    // begins the line is not enough: "makefile:3:" starts with "make" but goes on with 'f'.
    if (name->empty() || !StartsWith(line, *name)) continue;
    std::size_t i = name->size();
    if (i < line.size() && line[i] == '[') {
      std::size_t j = i + 1;
      while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      // At least one digit and the closing bracket are required. For "make[2]: ***" i moves from 4
      // to 7, where the colon is, and afterColon becomes 8.
      if (j > i + 1 && j < line.size() && line[j] == ']') i = j + 1;
    }
    if (i < line.size() && line[i] == ':') {
      afterColon = i + 1;
      return true;
    }
  }
  return false;
}

void BuildOutputParser::HandleMakeMessage(std::string_view line) {
  static constexpr std::string_view noRule = "No rule to make target ";
  static constexpr Needle noRuleNeedle(noRule);
  std::size_t at = Find(line, noRuleNeedle);
  // Other messages of make, such as entering a folder, are dropped without a trace in the log or
  // the counts.
  if (at == std::string_view::npos) return;
  std::size_t open = at + noRule.size();
  if (open >= line.size() || (line[open] != '`' && line[open] != '\'')) return;
  std::size_t close = line.find('\'', open + 1);
  if (close == std::string_view::npos) return;
  Logf(log_, Tr("   %s: No such file or directory\n").c_str(), std::string(line.substr(open + 1, close - open - 1)).c_str());
  // Counting it here also keeps Finish from reporting an unexpected end of the child when make
  // then exits with a failure.
  ++errors_;
}

void BuildOutputParser::HandleLine(std::string_view line) {
  // 1. make's "recipe for target ... failed" (older make versions); only a
  // line that ends so can be one.
  if (std::size_t r = line.ends_with(" failed") ? Find(line, ": recipe for target") : std::string_view::npos;
      r != std::string_view::npos) {
    // The first " failed" behind the marker must also be the end of the line; 7 is its length.
    std::size_t failed = Find(line, " failed", r);
    if (failed != std::string_view::npos && failed + 7 == line.size()) return;
  }
  // 2. make's own messages.
  std::size_t afterColon = 0;
  if (IsMakeMessage(line, afterColon)) {
    HandleMakeMessage(line.substr(afterColon));
    return;
  }

  // The bounded test text: leading blanks dropped, runs of blanks collapsed.
  test_.clear();
  // Remembers a run of blanks until the next other character, so that "  gcc   -c" becomes "gcc
  // -c". With test_ still empty it stays false, which is what drops leading blanks.
  bool blank = false;
  for (char c : line) {
    if (test_.size() >= testWidth_) break;
    if (c == ' ' || c == '\t') {
      blank = !test_.empty();
      continue;
    }
    if (blank) {
      test_ += ' ';
      blank = false;
      if (test_.size() >= testWidth_) break;
    }
    test_ += c;
  }
  if (!test_.empty() && test_.back() == ' ') test_.pop_back();
  // A view of the member test_, so test_ must not change until the last prefix has been matched.
  // The handlers below get the original line, since test_ is cut short.
  std::string_view test = test_;

  // 3, 4: folder and copy commands.
  if (StartsWith(test, "mkdir ")) return;
  // The rarest word first: most lines hold none of them.
  if (Contains(line, "copy ") && Contains(line, "nul ") && Contains(line, "type ") && Contains(line, "cd ")) return;
  // 5.
  if (resourceArchiver_.Matches(test) || strip_.Matches(test)) return;
  // 6. compiler calls.
  if (cc_.Matches(test) || cxx_.Matches(test) || compiler_.Matches(test)) {
    HandleToolCall(line, false);
    return;
  }
  if (precompiler_.Matches(test)) {
    HandleToolCall(line, true);
    return;
  }
  // 7. resource compiler.
  if (resourceCompiler_.Matches(test)) {
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return;
    std::string_view rest = line.substr(sp + 1);
    // The value of -F is skipped so that it is not taken for the file: "windres -F pe-i386
    // 'res/app.rc'" is logged as "app.rc".
    if (std::size_t f = Find(rest, "-F "); f != std::string_view::npos) {
      std::size_t i = f + 3;
      while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
      rest = rest.substr(i);
    }
    LogLine(LastComponent(FirstArgument(rest)));
    return;
  }
  // 8, 9.
  if (archiver_.Matches(test)) {
    log_.Log(Tr("Building library...\n"));
    return;
  }
  if (symbolWriter_.Matches(test)) {
    log_.Log(Tr("Writing symbol loader...\n"));
    return;
  }
  // 10.
  if (!compiling_ && !precompiling_ && !linking_)
    LogLine(line);
  else
    HandleMessageLine(line);
}

void BuildOutputParser::HandleToolCall(std::string_view line, bool precompiler) {
  // Tells Finish that something was built, so that a run prints its summary.
  activity_ = true;
  // Tested before " -o ", because a compile call usually has both and would otherwise be taken for
  // a link. "gcc -c 'src/foo.c' -o obj/foo.o" is logged as "foo.c"; the 4 below is the length of "
  // -c ".
  std::size_t c = Find(line, " -c ");
  if (c != std::string_view::npos) {
    if (precompiler) {
      if (!precompiling_) {
        log_.Log(Tr("Generating symbols...\n"));
        precompiling_ = true;
      }
    } else if (!compiling_) {
      log_.Log(Tr("Compiling...\n"));
      compiling_ = true;
    }
    // A compile after a link starts a new step: its messages are compiler messages.
    linking_ = false;
    LogLine(LastComponent(FirstArgument(line.substr(c + 4))));
    return;
  }
  if (Contains(line, " -o ")) {
    log_.Log(Tr("Linking...\n"));
    linking_ = true;
    // Counts the errors of one link only; HandleLinkerMessage uses it to see whether ld's closing
    // line repeats an error already counted. Clearing the compile flags makes the next compile
    // print its heading again.
    linkErrors_ = 0;
    compiling_ = precompiling_ = false;
    return;
  }
  // A call that neither compiles nor links leaves the flags as they are, so the lines after it are
  // treated as before.
  LogLine(line);
  if (Contains(line, "warning:")) ++warnings_;
}

void BuildOutputParser::HandleMessageLine(std::string_view line) {
  static constexpr std::string_view included = "In file included from ";
  static constexpr std::string_view from = "                 from ";
  static constexpr Needle includedNeedle(included), fromNeedle(from);
  std::size_t start = 0;
  std::string_view includePrefix;
  if (std::size_t i = Find(line, includedNeedle); i != std::string_view::npos) {
    // The path begins behind the phrase: in "In file included from a.h:3:" start is 22 and the
    // module path "a.h". The phrase is kept aside and written back in front of the shown path.
    start = i + included.size();
    includePrefix = included;
  } else if (std::size_t f = Find(line, fromNeedle); f != std::string_view::npos) {
    start = f + from.size();
    includePrefix = from;
  }
  std::size_t colon = FindColon(line, start);
  // Has to run before the handlers are called: they hold references into the caches until their
  // line is written, and clearing the maps in between would leave those dangling.
  TrimCaches();
  if (colon == std::string_view::npos) {
    LogLine(line);
    // A line without a colon ends the current step. Lines after it are logged unparsed until the
    // next tool call sets a flag, and that call prints its heading again.
    compiling_ = precompiling_ = linking_ = false;
    return;
  }
  std::string_view modulePath = line.substr(start, std::min(colon - start, maxModulePath));
  if (linking_)
    HandleLinkerMessage(line, std::string(modulePath), colon, includePrefix, false);
  else
    HandleCompilerMessage(line, modulePath, colon, includePrefix);
}

namespace {
// A relative path without "." or ".." components, doubled or back slashes:
// relative to the project folder it is already itself.
bool IsPlainRelative(std::string_view path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string_view::npos ||
      path.find("//") != std::string_view::npos)
    return false;
  // Compares whole components: "a/../b.c" is refused, "..b/c" is accepted. A closing slash gives
  // an empty last part, which does no harm.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}
}  // namespace

namespace {
// The caches hold what one build names; a log that names ever new paths
// starts them afresh now and then rather than grow without end.
constexpr std::size_t maxCachedPaths = 1u << 16;
}  // namespace

void BuildOutputParser::TrimCaches() {
  // Together: the resolved paths point into the shown ones.
  if (relativePaths_.size() < maxCachedPaths && shownPaths_.size() < maxCachedPaths) return;
  relativePaths_.clear();
  shownPaths_.clear();
}

// The key is the path as the tool wrote it, so two spellings of one file have an entry each. The
// reference points into the map and holds only until TrimCaches empties it.
BuildOutputParser::ResolvedPath& BuildOutputParser::RelativeToProject(std::string_view modulePath) {
  if (auto it = relativePaths_.find(modulePath); it != relativePaths_.end()) return it->second;
  ResolvedPath path;
  // Most of the work is saved for paths that need no rewriting; the others go through the path
  // functions once and are then found in the map.
  if (IsPlainRelative(modulePath) && !projectDir_.empty()) {
    path.relative = modulePath;
  } else {
    path.relative = sys::MakePathRelative(sys::PathCatSlash(projectDir_, modulePath), projectDir_);
    if (path.relative.empty()) path.relative = modulePath;
  }
  return relativePaths_.emplace(modulePath, std::move(path)).first->second;
}

const std::string& BuildOutputParser::ShownOf(ResolvedPath& path) {
  // Worked out at the first use and then kept as a pointer into shownPaths_. The cut at ':' is the
  // one that WriteParsedLine makes, so both speak of the same path.
  if (!path.shown) path.shown = &ShownPath(path.relative.substr(0, path.relative.find(':')));
  return *path.shown;
}

void BuildOutputParser::HandleCompilerMessage(std::string_view line, std::string_view rawPath, std::size_t colon,
                                              std::string_view includePrefix) {
  ResolvedPath& resolved = RelativeToProject(rawPath);
  const std::string& modulePath = resolved.relative;
  std::string_view afterColon = line.substr(colon);
  std::size_t error = Find(line, "error:");
  // The word must stand behind the colon, so that text in front of it, such as the path, is not
  // counted as an error.
  if (error != std::string_view::npos && error > colon) {
    ++errors_;
    WriteParsedLine(includePrefix, modulePath, {}, afterColon, &ShownOf(resolved));
    return;
  }
  if (std::size_t nsf = Find(line, "No such file"); nsf != std::string_view::npos && nsf > colon) {
    ++errors_;
    path_.assign(modulePath);
    // Moves the text up to the phrase to the path so that "error: " can go in between: "foo.c:3:
    // bar.h: No such file" is written as "foo.c:3: bar.h: error: No such file".
    path_.append(line.substr(colon, nsf - colon));
    WriteParsedLine(includePrefix, path_, "error: ", line.substr(nsf));
    return;
  }
  // Only real warnings count: notes, include chains and the lines that name
  // the function or the instantiation a message belongs to do not.
  std::size_t warning = Find(line, "warning:");
  if (warning != std::string_view::npos && warning > colon) ++warnings_;
  WriteParsedLine(includePrefix, modulePath, {}, afterColon, &ShownOf(resolved));
}

void BuildOutputParser::HandleLinkerMessage(std::string_view line, std::string modulePath, std::size_t colon,
                                            std::string_view includePrefix, bool nested) {
  // fileName and ext are views of modulePath's text. When modulePath is given a new value they
  // must be taken again, as below, or not be read any more.
  std::string_view fileName = LastComponent(modulePath);
  std::string_view ext = ExtensionOf(fileName);
  std::string reference;
  // 1. "obj/foo.o:foo.c:(.text+0x5): ..." names the source behind the object.
  if (ext == "o" || ext == "a" || ext == "lib") {
    std::size_t second = FindColon(line, colon + 1);
    if (second != std::string_view::npos) {
      reference.assign(line.substr(colon + 1, second - colon - 1));
      std::string_view refName = LastComponent(reference);
      std::string_view refExt = ExtensionOf(refName);
      if (refExt == "c" || refExt == "cpp" || refExt == "cxx" || refExt == "vx") {
        // For "obj/foo.o:foo.c:(.text+0x5): undefined reference" colon moves from 9 to 15 and the
        // path becomes "foo.c", so the rest starts with ":(.text+0x5)".
        modulePath = reference;
        colon = second;
        fileName = LastComponent(modulePath);
        ext = ExtensionOf(fileName);
      } else {
        // Only the name used by the tests below changes; modulePath and colon still mean the
        // object file. In "obj/foo.o:(.text+0x5): ..." the new extension is odd but not empty, so
        // the line still counts as one that names a file.
        fileName = refName;
        ext = refExt;
      }
    }
  }

  std::string_view afterColon = line.substr(colon);
  std::string prefix;
  std::string_view message;
  // Set once a line is settled, even if it deliberately added nothing to the counts; the tail
  // words are then not tried.
  bool counted = false;

  if (fileName == "ld" || fileName == "ld.exe" || fileName == "ld.bfd" || fileName == "ld.gold") {
    std::string_view rest = line.substr(colon + 1);
    // find_first_not_of gives npos for an empty or blank rest; std::min turns that into the full
    // length, which remove_prefix accepts.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (Contains(afterColon, "skipping incompatible") || Contains(afterColon, "Recognised but unhandled") ||
        IsLinkerContext(afterColon)) {
      Logf(log_, "   %s%s\n", Tr("Linker Message: ").c_str(), std::string(line).c_str());
      return;
    }
    if (ContainsIgnoreCase(afterColon, "warning:")) {
      ++warnings_;
      Logf(log_, "   %s%s\n", Tr("Linker Warning: ").c_str(), std::string(line).c_str());
      return;
    }
    // Current ld puts its name before every message; when the rest names a
    // source or object file, parse the rest so the message leads back to it.
    if (!nested) {
      std::size_t restColon = FindColon(rest, 0);
      if (restColon != std::string_view::npos && restColon > 0) {
        std::string_view restFile = LastComponent(rest.substr(0, restColon));
        std::string_view restExt = ExtensionOf(restFile);
        // A blank in the name or a missing extension means that prose stands before the colon, as
        // in "cannot find -lz: ...", and the line stays a plain linker error.
        if (!restExt.empty() && restExt != "exe" && restFile.find(' ') == std::string_view::npos) {
          std::string restModule(rest.substr(0, std::min(restColon, maxModulePath)));
          HandleLinkerMessage(rest, std::move(restModule), restColon, includePrefix, true);
          return;
        }
      }
    }
    prefix = Tr("Linker Error: ");
    ++errors_;
    ++linkErrors_;
    counted = true;
    message = afterColon;
    modulePath.clear();
  } else if (!ext.empty() && ext != "exe") {
    modulePath = RelativeToProject(modulePath).relative;
    std::size_t error = Find(line, "error:");
    if (error != std::string_view::npos && error > colon) {
      ++errors_;
      ++linkErrors_;
      WriteParsedLine(includePrefix, modulePath, {}, afterColon);
      return;
    }
    message = afterColon;
  } else {
    modulePath.clear();
    // No file is named, so the whole line is the message, including the part before the colon.
    message = line;
    if (StartsWith(line, "Warning:")) {
      prefix = Tr("Linker ");
      ++warnings_;
      counted = true;
    } else if (Contains(line, "error:")) {
      prefix = Tr("Linker Error: ");
      // collect2's "ld returned 1 exit status" repeats the errors already counted.
      if (!(Contains(line, "ld returned") && linkErrors_ > 0)) {
        ++errors_;
        ++linkErrors_;
      }
      counted = true;
    }
  }

  // 5. Tail words make an uncounted line an error and show it from the word on.
  if (!counted) {
    static constexpr Needle tailWords[] = {Needle("undefined"), Needle("multiple definition"), Needle("No such file"),
                                           Needle("token")};
    // The order of the list decides, not the place in the line: "undefined" wins even if "token"
    // comes earlier.
    for (const Needle& word : tailWords) {
      std::size_t w = Find(line, word);
      if (w == std::string_view::npos) continue;
      // message is a view into line, so the difference of the two pointers is its offset.
      std::size_t messageStart = static_cast<std::size_t>(message.data() - line.data());
      ++errors_;
      ++linkErrors_;
      // The text before the word joins the path, and "error: " goes after it: ":(.text+0x5):
      // undefined reference" in foo.c is written as "foo.c:(.text+0x5): error: undefined
      // reference".
      if (w > messageStart) modulePath.append(line.substr(messageStart, w - messageStart));
      WriteParsedLine(includePrefix, modulePath, "error: ", line.substr(w));
      return;
    }
  }
  if (!prefix.empty())
    Logf(log_, "   %s%s\n", prefix.c_str(), std::string(message).c_str());
  else
    WriteParsedLine(includePrefix, modulePath, {}, message);
}

const std::string& BuildOutputParser::ShownPath(std::string_view modulePath) {
  if (auto it = shownPaths_.find(modulePath); it != shownPaths_.end()) return it->second;
  std::string full = sys::PathCat(projectDir_, modulePath);
  bool found = paths_.FileExists(full);
  // A .c file may be missing while the .vx file of the same name exists. That counts as found, but
  // full is left alone, so the log still shows the .c name.
  if (!found && sys::GetExtension(full) == "c") found = paths_.FileExists(sys::ChangeExtension(full, "vx"));
  if (!found) {
    if (auto node = paths_.FindNodeFile(full, std::string(modulePath))) {
      full = *node;
      found = true;
    }
  }
  std::string shown = found ? sys::MakeSystemPath(sys::MakePathRelative(full, mainProjectDir_)) : std::string(modulePath);
  if (found && shown.empty()) shown = modulePath;
  // Misses are stored too, so a file that appears later in the build keeps its first answer until
  // the caches are emptied.
  return shownPaths_.emplace(modulePath, std::move(shown)).first->second;
}

void BuildOutputParser::WriteParsedLine(std::string_view includePrefix, std::string_view modulePath,
                                        std::string_view extra, std::string_view message, const std::string* shown) {
  out_.assign("   ");
  out_.append(includePrefix);
  if (!modulePath.empty()) {
    // Only the part before the first ':' is a path to be looked up; a position behind it, such as
    // ":12:3", is copied unchanged. A caller that passes `shown` must pass the form of that same
    // part.
    std::size_t cut = modulePath.find(':');
    out_ += shown ? *shown : ShownPath(modulePath.substr(0, cut));
    if (cut != std::string_view::npos) out_.append(modulePath.substr(cut));
  }
  out_.append(extra);
  out_.append(message);
  out_ += '\n';
  log_.Log(out_);
}

void BuildOutputParser::Cancel() { log_.Log(Tr("\nBuild cancelled by user.\n")); }

bool BuildOutputParser::Finish(int exitCode, BuildType buildType, bool wholeBuild, std::string_view targetFileName,
                               std::string_view configName) {
  // Without a counted error the log would not tell why the build failed, so this line takes the
  // place of the summary.
  if (exitCode != 0 && errors_ == 0) {
    log_.Log(Tr("Fatal Error: child process terminated unexpectedly\n"));
    return false;
  }
  // A run of an up-to-date target (nothing compiled or linked) ends silently.
  if (!activity_ && buildType == BuildType::run) return errors_ == 0 && exitCode == 0;
  if (buildType != BuildType::install) {
    std::string summary;
    // A whole build of "app" in the configuration "Debug" with two errors ends with "app (Debug) -
    // 2 errors, no warning"; other builds get the counts alone.
    if (wholeBuild) {
      summary += '\n';
      summary += targetFileName;
      summary += " (";
      summary += configName;
      summary += ") - ";
    }
    if (errors_ == 0)
      summary += Tr("no error, ");
    else
      summary += std::to_string(errors_) + " " + Tr(errors_ == 1 ? "error" : "errors") + ", ";
    if (warnings_ == 0)
      summary += Tr("no warning\n");
    else
      summary += std::to_string(warnings_) + " " + Tr(warnings_ == 1 ? "warning" : "warnings") + "\n";
    log_.Log(summary);
  }
  // Both must hold: errors found in the output fail the build even if make exits with 0.
  return errors_ == 0 && exitCode == 0;
}

bool LineSplitter::Next(std::string_view& line) {
  // Ends the life of the line that Flush handed out. A line from this method is a view of buffer_
  // and is likewise good only until the next call.
  if (!last_.empty()) last_.clear();
  std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
  // A long partial line is searched once, not again with every read.
  const void* found = rest.size() > scanned_ ? std::memchr(rest.data() + scanned_, '\n', rest.size() - scanned_) : nullptr;
  if (!found) {
    if (rest.size() < maxLine) {
      // Counted from the start of the unread text, not of the buffer, so it stays right when the
      // erase below moves that text to the front.
      scanned_ = rest.size();
      // Keep the buffer from growing without bound: drop what was handed out.
      if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
      }
      return false;
    }
    // Without a newline in sight a text of maxLine or more is handed out in pieces, which bounds
    // what has to be kept waiting for one.
    line = rest.substr(0, maxLine);
    start_ += maxLine;
    scanned_ = 0;
    return true;
  }
  const std::size_t nl = static_cast<const char*>(found) - rest.data();
  scanned_ = 0;
  std::size_t len = std::min(nl, maxLine);
  line = rest.substr(0, len);
  // The newline is skipped only if the line was not cut. With the newline beyond maxLine the
  // remainder, newline included, is left for the next call.
  start_ += len == nl ? nl + 1 : len;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool LineSplitter::Flush(std::string_view& line) {
  if (start_ >= buffer_.size()) return false;
  // Takes all that is left as one line, so it belongs after Next has returned false at the end of
  // the output. The copy is needed because buffer_ is emptied while the caller still reads the
  // line.
  last_.assign(buffer_, start_, std::string::npos);
  buffer_.clear();
  start_ = 0;
  scanned_ = 0;
  if (!last_.empty() && last_.back() == '\r') last_.pop_back();
  line = last_;
  return true;
}

}  // namespace vide
