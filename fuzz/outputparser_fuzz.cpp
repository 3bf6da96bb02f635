// The build output parser, fed line by line through the line splitter the
// driver uses, in pieces of sizes taken from the input so that lines break
// across reads. Paths never reach the disk: whether a file exists is a
// property of its name, so both branches are taken.
#include <string>

#include "buildsystem/driver/outputparser.h"
#include "fuzz/fuzz_check.h"

namespace {

class Paths : public vide::BuildOutputPaths {
 public:
  std::string ProjectDir() const override { return "/work/proj"; }
  std::string MainProjectDir() const override { return "/work"; }
  bool FileExists(const std::string& path) const override { return path.size() % 3 != 0; }
  std::optional<std::string> FindNodeFile(const std::string& fullPath, const std::string&) const override {
    if (fullPath.size() % 2 == 0) return fullPath;
    return std::nullopt;
  }
};

class Sink : public vide::LogSink {
 public:
  void Log(std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

vide::ParserTools Tools() {
  vide::ParserTools t;
  t.makeCommand = "make";
  t.vxpCommand = "vxp";
  t.vxcCommand = "vxc";
  t.vxsCommand = "vxs";
  t.vakCommand = "vak";
  t.cppCommand = "gcc";
  t.ccCommand = "gcc";
  t.cxxCommand = "g++";
  t.arCommand = "ar";
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  static const vide::ParserTools tools = Tools();
  Paths paths;
  Sink sink;
  vide::BuildOutputParser parser(tools, paths, sink);
  vide::LineSplitter splitter;
  std::string_view line;
  std::size_t at = 0;
  std::size_t piece = 1;
  while (at < text.size()) {
    piece = 1 + (piece * 31 + static_cast<unsigned char>(text[at])) % 97;
    std::string_view bytes = text.substr(at, piece);
    at += bytes.size();
    splitter.Feed(bytes);
    while (splitter.Next(line)) {
      FUZZ_CHECK(line.size() <= vide::LineSplitter::maxLine, "a line is handed out in bounded pieces");
      parser.HandleLine(line);
    }
  }
  if (splitter.Flush(line)) parser.HandleLine(line);
  FUZZ_CHECK(splitter.pending() == 0, "a flushed splitter holds nothing");
  const int exitCode = size ? data[0] % 4 : 0;
  parser.Finish(exitCode, size > 1 && data[1] % 2 ? vide::BuildType::rebuild : vide::BuildType::build, true,
                "app", "Debug");
  FUZZ_CHECK(parser.errors() >= 0 && parser.warnings() >= 0, "counts stay non-negative");
  return 0;
}
