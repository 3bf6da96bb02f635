// GDB/MI output: the line splitter, the record parser (fresh and reusing a
// record) and the records the debugger fills from the values: frames,
// breakpoints, code locations, and the list text helpers.
#include <string>

#include "debugger/engine/mi/miparser.h"
#include "debugger/engine/mi/mirecord.h"
#include "fuzz/fuzz_check.h"

using namespace vide::mi;

namespace {

// Recurses into tuples and lists with depth counted from 0 at the record's results; a string value
// is a leaf and ends the descent, so its results are not visited.
void Walk(const MiValue& value, int depth) {
  FUZZ_CHECK(depth < 100000, "values nest boundedly");
  if (value.isString()) return;
  for (const MiResult& r : value.results) Walk(r.value, depth + 1);
}

void Records(const MiRecord& record) {
  Walk(record.results, 0);
  // substr clamps the count, so a 10-byte path stays whole and a 200-byte one is cut to its first
  // 64 bytes.
  const SourcePathMapper mapper = [](std::string_view full) { return std::string(full.substr(0, 64)); };
  if (const MiValue* frame = record.results.Find("frame")) {
    Frame f;
    ParseFrame(f, *frame, mapper);
  }
  if (const MiValue* stack = record.results.Find("stack")) {
    for (const MiResult& r : stack->results) {
      Frame f;
      ParseFrame(f, r.value);
    }
  }
  if (const MiValue* bkpt = record.results.Find("bkpt")) ParseBreakpoint(*bkpt, &record.results);
  record.results.GetInt("bkptno");
  record.results.GetInt("thread-id", -1);
}

void Texts(std::string_view line) {
  for (std::string_view token : TokenizeList(line)) {
    StripQuotes2(token);
    StripQuotes(token);
    StripBrackets(token);
    StripCurlies(token);
  }
  UnescapeString(line);
  CopyUnescapedUnixPath(line);
  UnescapeMiString(line);
  MiInt(line);
  ParseCodeLocation(line, [](std::string_view rel) { return "/src/" + std::string(rel.substr(0, 32)); });
  // The text after the first comma is what follows a record's class: "*stopped,frame={}" leaves
  // "frame={}". A comma at the very end leaves an empty view, which is valid input here too.
  const std::size_t comma = line.find(',');
  if (comma != std::string_view::npos) {
    std::string_view rest = line.substr(comma + 1);
    ParseBreakpoint(rest, true);
    ParseBreakpoint(rest, false);
    Frame f;
    ParseFrame(f, rest);
    MiValue tuple;
    ParseMiResults(rest, tuple);
  }
  MiValue value;
  ParseMiValue(line, value);
  std::optional<std::string> quoted = QuoteForCommand(line);
  // Both sides are bools, so != demands that exactly one holds: either a quoted text or control
  // characters, never both or neither.
  FUZZ_CHECK(quoted.has_value() != HasControlCharacters(line), "a command text is quoted exactly when it is safe");
  if (quoted) {
    MiValue back;
    FUZZ_CHECK(ParseMiValue(*quoted, back) && back.isString() && back.text == line,
               "a quoted command text reads back as itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MiLineSplitter splitter;
  // Kept outside the callback so that it still holds the previous line's record; a compared field
  // left over from that line would differ from the fresh parse.
  MiRecord reused;
  splitter.Feed(fuzz::Text(data, size), [&](std::string_view line) {
    MiRecord record = ParseMiLine(line);
    ParseMiLine(line, reused);
    FUZZ_CHECK(record.type == reused.type && record.cls == reused.cls && record.text == reused.text &&
                   record.malformed == reused.malformed,
               "a reused record parses as a fresh one");
    Records(record);
    Texts(line);
  });
  // Text still held after the single Feed goes through Records alone, without Texts or the reuse
  // comparison.
  if (!splitter.carry().empty()) Records(ParseMiLine(splitter.carry()));
  return 0;
}
