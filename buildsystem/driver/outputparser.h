// Turns make's output into the build log: echoed commands become short
// progress texts, compiler and linker messages are rewritten so that their
// file part leads back to a source file, errors and warnings are counted and
// a summary line ends the build.
//
// The parser is fed complete lines; LineSplitter assembles them from the
// pipe's bytes. Everything it needs of the project and the workspace comes
// through BuildOutputPaths, so it runs (and is tested) without either.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "buildsystem/logsink.h"
#include "project/projectview_iface.h"

namespace vide {

class CompilerConfig;

// The tool commands of the compiler configuration that the echoed command
// lines are recognised by. Unset commands are empty.
struct ParserTools {
  std::string makeCommand;
  std::string vxpCommand, vxcCommand, vxsCommand, vakCommand;
  std::string cppCommand, ccCommand, cxxCommand, arCommand;
  std::string gnuToolchainPrefix;
  bool ccacheEnabled = false;
  bool distccEnabled = false;
};
ParserTools ParserToolsFrom(const CompilerConfig& compiler);

// Where message paths are resolved.
class BuildOutputPaths {
 public:
  virtual ~BuildOutputPaths() = default;
  // The built project's folder (its top node's path).
  virtual std::string ProjectDir() const = 0;
  // The folder of the workspace's first project; shown paths are relative to it.
  virtual std::string MainProjectDir() const { return ProjectDir(); }
  virtual bool FileExists(const std::string& path) const;
  // The workspace's node look-ups: `fullPath` is the project folder joined
  // with the message's path, `modulePath` the path as the message gave it.
  // Gives the existing file of a project node that matches, if any.
  virtual std::optional<std::string> FindNodeFile(const std::string& fullPath,
                                                  const std::string& modulePath) const;
};

class BuildOutputParser {
 public:
  BuildOutputParser(const ParserTools& tools, const BuildOutputPaths& paths, LogSink& log);

  // One complete line, without its line end.
  void HandleLine(std::string_view line);

  // The end of make's output. `exitCode` is make's exit status (128 + signal
  // when it was killed). Writes the fatal-end line or the summary and gives
  // the build's result. `targetFileName` and `configName` name the target in
  // the summary of a whole build (`wholeBuild`).
  bool Finish(int exitCode, BuildType buildType, bool wholeBuild, std::string_view targetFileName,
              std::string_view configName);
  // The user stopped the build: logs the cancel line. The caller terminates make.
  void Cancel();

  int errors() const { return errors_; }
  int warnings() const { return warnings_; }
  bool activity() const { return activity_; }

 private:
  struct Prefix {
    std::string text;
    bool Matches(std::string_view test) const {
      return text.size() > 1 && test.substr(0, text.size()) == text;
    }
  };
  bool IsMakeMessage(std::string_view line, std::size_t& afterColon) const;
  void HandleMakeMessage(std::string_view line);
  void HandleToolCall(std::string_view line, bool precompiler);
  void HandleMessageLine(std::string_view line);
  void HandleCompilerMessage(std::string_view line, std::string_view modulePath, std::size_t colon,
                             std::string_view includePrefix);
  void HandleLinkerMessage(std::string_view line, std::string modulePath, std::size_t colon,
                           std::string_view includePrefix, bool nested);
  // `shown`, when given, is ShownPath of the whole `modulePath`.
  void WriteParsedLine(std::string_view includePrefix, std::string_view modulePath, std::string_view extra,
                       std::string_view message, const std::string* shown = nullptr);
  const std::string& ShownPath(std::string_view modulePath);
  struct ResolvedPath {
    std::string relative;                // to the project folder
    const std::string* shown = nullptr;  // in shownPaths_, once asked for
  };
  ResolvedPath& RelativeToProject(std::string_view modulePath);
  const std::string& ShownOf(ResolvedPath& path);
  void TrimCaches();
  void LogLine(std::string_view line);

  const BuildOutputPaths& paths_;
  LogSink& log_;
  std::string projectDir_;
  std::string mainProjectDir_;
  std::string makeCommand_;
  std::string makeBaseName_;
  Prefix precompiler_, compiler_, symbolWriter_, resourceArchiver_, preprocessor_, cc_, cxx_,
      archiver_, strip_, resourceCompiler_;
  std::size_t testWidth_ = 7;
  std::string test_;  // the bounded, blank-collapsed head of the current line
  std::string out_;   // reused output buffer
  std::string path_;  // reused: a module path with text appended
  // Keyed by what the lines say: a build names the same few headers and
  // sources over and over, so each is resolved once.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, ResolvedPath, TextHash, std::equal_to<>> relativePaths_;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> shownPaths_;

  int errors_ = 0;
  int warnings_ = 0;
  int linkErrors_ = 0;  // errors counted since the current link step began
  bool compiling_ = false;
  bool precompiling_ = false;
  bool linking_ = false;
  bool activity_ = false;
};

// Assembles lines from the bytes read off a pipe: a partial line waits for
// the rest, also across reads, so the parser sees every logical line whole
// (a compiler line of a few hundred kilobytes with a diagnostic in it, too).
// "\r\n" counts as one line end. Only a runaway tool's line beyond maxLine
// bytes is handed out in pieces of maxLine bytes, so memory stays bounded.
class LineSplitter {
 public:
  static constexpr std::size_t maxLine = 64u << 20;

  // Appends bytes; then call Next until it gives false.
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  bool Next(std::string_view& line);
  // The rest of a last line without a line end (at the end of the stream).
  bool Flush(std::string_view& line);
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;  // bytes after start_ already known to hold no line end
  std::string last_;
};

}  // namespace vide
