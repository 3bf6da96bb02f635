// Throughput of GDB/MI parsing: recorded GDB output (the fixture
// transcripts, repeated to a few megabytes) cut into lines and parsed into
// records the way the reader thread does it. Bytes per second are reported.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "debugger/engine/mi/mirecord.h"
#include "debugger/engine/mi/miparser.h"

namespace {

using namespace vide::mi;

// Joins the three fixtures in a fixed order. Each gets its own stream, so a file that does not
// open adds no text and leaves the others unaffected.
std::string Transcripts() {
  std::string all;
  for (const char* name : {"session-hello.mi", "session-multi.mi", "session-spin.mi"}) {
    std::ifstream in(std::string(VARDO_TEST_FIXTURES) + "/gdb/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

// Stop and stack records dominate a stepping session: a block of them.
std::string StopHeavy() {
  std::string block;
  // Each round adds four lines (stop, prompt, stack result, console text), so the block has 80.
  for (int i = 0; i < 20; ++i) {
    block +=
        "*stopped,reason=\"end-stepping-range\",frame={addr=\"0x0000555555555184\",func=\"main\",args=[{name=\"argc\","
        "value=\"2\"},{name=\"argv\",value=\"0x7fffffffe628\"}],file=\"hello.c\",fullname=\"/tmp/vardo-gdb-fixture/"
        "hello.c\",line=\"14\",arch=\"i386:x86-64\"},thread-id=\"1\",stopped-threads=\"all\",core=\"8\"\n(gdb) \n";
    block +=
        "15^done,stack=[frame={level=\"0\",addr=\"0x0000555555555160\",func=\"square\",file=\"hello.c\",fullname=\"/tmp/"
        "vardo-gdb-fixture/hello.c\",line=\"8\",arch=\"i386:x86-64\"},frame={level=\"1\",addr=\"0x00005555555551a4\","
        "func=\"main\",file=\"hello.c\",fullname=\"/tmp/vardo-gdb-fixture/hello.c\",line=\"14\",arch=\"i386:x86-64\"}]\n";
    // After the C++ escapes are resolved, the text still holds \t, \" and \\n, so the parser has
    // MI escapes to undo here.
    block += "~\"17\\t  printf(\\\"argc=%d total=%d env=%d\\\\n\\\", argc, total, hasEnv);   /* line 17 */\\n\"\n";
  }
  return block;
}

// Appends whole copies, so no line is cut at the end. `s` must not be empty, since the loop ends
// only because `out` grows.
std::string Repeat(const std::string& s, std::size_t bytes) {
  std::string out;
  // The last copy overshoots by less than one `s`: 3 bytes repeated to 10 give 12, within the 13
  // reserved, so appending never reallocates.
  out.reserve(bytes + s.size());
  while (out.size() < bytes) out += s;
  return out;
}

void ParseAll(benchmark::State& state, const std::string& input) {
  MiRecord record;
  std::size_t records = 0;
  for (auto _ : state) {
    // A new splitter for each pass, so no pass starts with text left over from the one before.
    MiLineSplitter splitter;
    splitter.Feed(input, [&](std::string_view line) {
      ParseMiLine(line, record);
      ++records;
    });
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  // `records` adds up over all passes and counts lines handed to the parser, whatever it makes of
  // them; kIsRate divides the sum by the elapsed time.
  state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

void BM_ParseRecordedTranscripts(benchmark::State& state) {
  // Static because the library may call this function several times to settle the iteration count;
  // the input is built once, outside the timed loop.
  static const std::string input = Repeat(Transcripts(), 4 << 20);
  ParseAll(state, input);
}
BENCHMARK(BM_ParseRecordedTranscripts)->Unit(benchmark::kMillisecond);

void BM_ParseStopsAndStacks(benchmark::State& state) {
  static const std::string input = Repeat(StopHeavy(), 4 << 20);
  ParseAll(state, input);
}
BENCHMARK(BM_ParseStopsAndStacks)->Unit(benchmark::kMillisecond);

// Records into the debugger's frames, as the stop handling reads them.
void BM_StopRecordToFrame(benchmark::State& state) {
  // Without a line end, since this goes straight to ParseMiLine and not through the splitter.
  const std::string line =
      "*stopped,reason=\"breakpoint-hit\",disp=\"keep\",bkptno=\"1\",frame={addr=\"0x000055555555517d\",func=\"main\","
      "args=[{name=\"argc\",value=\"2\"},{name=\"argv\",value=\"0x7fffffffe628\"}],file=\"hello.c\",fullname=\"/tmp/"
      "vardo-gdb-fixture/hello.c\",line=\"13\",arch=\"i386:x86-64\"},thread-id=\"1\",stopped-threads=\"all\",core=\"8\"";
  MiRecord record;
  for (auto _ : state) {
    ParseMiLine(line, record);
    Frame f;
    // The result of Find is dereferenced unchecked, so `line` must keep its `frame` field.
    ParseFrame(f, *record.results.Find("frame"));
    benchmark::DoNotOptimize(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_StopRecordToFrame);

}  // namespace

BENCHMARK_MAIN();
