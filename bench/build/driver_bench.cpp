// Parse throughput on a large build log made of the captured real outputs,
// and the wall time of a 200-file C build through the driver against make
// run directly on the same makefile with the same job count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "build/driver/driver.h"
#include "runtime/sys/dualpipe.h"
#include "settings/compilerconfig.h"

namespace {

namespace fs = std::filesystem;
namespace sys = vardo::sys;
using namespace vide;

// VARDO_TEST_FIXTURES comes from the build settings and must be a string literal naming the
// fixtures directory.
const std::string fixtures = std::string(VARDO_TEST_FIXTURES) + "/buildoutput";

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the bytes and drops the text, so the measurements contain no cost for storing or showing
// a log.
struct NullSink : LogSink {
  std::size_t bytes = 0;
  void Log(std::string_view text) override { bytes += text.size(); }
};

struct Paths : BuildOutputPaths {
  // The same directory that LargeLog puts in place of @PROJECT@, so paths in the log lie under the
  // project directory.
  std::string ProjectDir() const override { return fixtures + "/proj"; }
};

// About 64 MB of captured gcc, g++, ld and make output, with long compile lines.
const std::string& LargeLog() {
  // Built once, on the first call. The benchmark makes that call before its timing loop, so the
  // building is not measured.
  static const std::string log = [] {
    std::string unit;
    for (const char* name : {"clean", "warnings", "errors", "fatal", "undefined", "undefined-nodebug", "cxx",
                             "ldmissing", "submake"})
      unit += ReadFile(fixtures + "/" + std::string(name) + ".log");
    // The marker is 9 characters long, hence the 9. The search resumes at the replaced spot, which
    // ends only because the inserted path does not contain the marker itself.
    for (std::size_t at = unit.find("@PROJECT@"); at != std::string::npos; at = unit.find("@PROJECT@", at))
      unit.replace(at, 9, fixtures + "/proj");
    std::string flags =
        " -g -O2 -DVARDO_BUILD=1 -Iinclude -I/usr/include/vardo -Wall -Wextra -fno-diagnostics-show-caret"
        " -ffunction-sections -fdata-sections -MMD -MP";
    // Adds 400 compile lines; i = 7 gives one ending in "-c src/module7.c -o obj/debug/module7.o".
    for (int i = 0; i < 400; ++i)
      unit += "gcc" + flags + " -c src/module" + std::to_string(i) + ".c -o obj/debug/module" +
              std::to_string(i) + ".o\n";
    // Appends whole units until 64 << 20 = 67,108,864 bytes are reached, so the log overshoots by
    // less than one unit. The compile lines keep unit from being empty, without which the loop
    // would not end.
    std::string all;
    while (all.size() < (64u << 20)) all += unit;
    return all;
  }();
  return log;
}

void BM_ParseBuildOutput(benchmark::State& state) {
  const std::string& log = LargeLog();
  ParserTools tools;
  tools.makeCommand = "make";
  tools.ccCommand = tools.cppCommand = "gcc";
  tools.cxxCommand = "g++";
  tools.arCommand = "ar";
  tools.vxpCommand = "vxp";
  tools.vxcCommand = "vxc";
  tools.vxsCommand = "vxs";
  tools.vakCommand = "vak";
  Paths paths;
  for (auto _ : state) {
    // Sink, parser and splitter are new in each iteration, so no error count or partial line
    // carries over.
    NullSink sink;
    BuildOutputParser parser(tools, paths, sink);
    LineSplitter split;
    std::string_view line;
    // Fed in pipe-sized pieces, as the driver reads them.
    for (std::size_t at = 0; at < log.size(); at += 65536) {
      // substr shortens the last piece to what is left. A line can straddle two pieces, which is
      // why the splitter lives outside this loop.
      split.Feed(std::string_view(log).substr(at, 65536));
      while (split.Next(line))
        if (!line.empty()) parser.HandleLine(line);
    }
    // Makes the results count as used, so that the compiler cannot drop the parsing as dead work.
    benchmark::DoNotOptimize(sink.bytes);
    benchmark::DoNotOptimize(parser.errors());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ParseBuildOutput)->Unit(benchmark::kMillisecond);

// ---- a 200-file C project

struct Project200 {
  std::string dir;
  // Writes main.c and 199 units, 200 C files together. main.c declares and calls each unit, so the
  // link needs all of them.
  Project200() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/driver-bench200XXXXXX";
    dir = ::mkdtemp(pattern);
    fs::create_directory(dir + "/src");
    fs::copy_file(fixtures + "/cproject/hello-debug.Makefile", dir + "/hello-debug.Makefile");
    std::ofstream(dir + "/src/greet.h") << "const char* greeting(void);\n";
    std::ofstream main(dir + "/src/main.c");
    main << "#include <stdio.h>\n";
    for (int i = 0; i < 199; ++i) main << "int unit" << i << "(int);\n";
    main << "int main(void) { int s = 0;\n";
    for (int i = 0; i < 199; ++i) main << "   s += unit" << i << "(" << i << ");\n";
    main << "   printf(\"%d\\n\", s); return 0; }\n";
    main.close();
    for (int i = 0; i < 199; ++i) {
      std::ofstream f(dir + "/src/unit" + std::to_string(i) + ".c");
      f << "#include <stdio.h>\n#include <string.h>\n";
      for (int k = 0; k < 20; ++k)
        f << "static int f" << k << "(int x) { char b[64]; snprintf(b, sizeof b, \"%d\", x * " << k
          << "); return (int)strlen(b) + x; }\n";
      f << "int unit" << i << "(int x) { return f0(x)";
      // Starts at 1 because f0 is already written above. Each unit thus calls all 20 of its static
      // functions, giving "return f0(x) + f1(x) ... + f19(x);".
      for (int k = 1; k < 20; ++k) f << " + f" << k << "(x)";
      f << "; }\n";
    }
  }
  ~Project200() { fs::remove_all(dir); }
};

// Both build benchmarks share this one project. It is made on first use and its directory is
// removed when the static is destroyed at normal exit.
Project200& TheProject() {
  static Project200 p;
  return p;
}

// hardware_concurrency may return 0 when the count is unknown; make does not accept -j0, so at
// least 1 is used.
int Jobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Asking for the exit code waits for make to end, so the next build does not start while files are
// still being removed. The code itself is ignored.
void RealClean(const std::string& dir) {
  auto p = sys::DualPipeOpen(0, {"make", "-C", dir, "-f", dir + "/hello-debug.Makefile", "realclean"});
  if (p) p->GetExitCode();
}

struct Pump : BuildPump {
  // Never asks for a stop, so the build runs to its end.
  bool StopRequested() const override { return false; }
};
struct Context : BuildContext {
  NullSink sink;
  Pump guiPump;
  LogSink& log() override { return sink; }
  BuildPump& pump() override { return guiPump; }
};

void BM_Build200_Driver(benchmark::State& state) {
  Project200& p = TheProject();
  CompilerConfig compiler = *MakeDefaultCompiler("Default", false);
  compiler.setMakeCommand("make");
  compiler.setCcCommand("gcc");
  compiler.setCxxCommand("g++");
  // The same count that the direct make run gets with -j, without which the two times could not be
  // compared.
  compiler.numJobs = Jobs();
  BuildSubject subject;
  subject.projectName = "hello";
  subject.projectDir = p.dir;
  subject.configName = "Debug";
  subject.makefileName = "hello-debug.Makefile";
  subject.cfDirMakeForm = "cf/";
  subject.targetFileName = "hello";
  for (auto _ : state) {
    // Cleaning happens with the clock stopped; each iteration then times a full build, including
    // setting up the context and the driver.
    state.PauseTiming();
    RealClean(p.dir);
    state.ResumeTiming();
    Context ctx;
    BuildDriver driver(ctx);
    bool ok = driver.Build(BuildType::build, nullptr, compiler, subject, 0, BuildOutputMode::normal,
                           SingleFileCompileMode::normal);
    // Marks the benchmark as failed, and the library runs no further iterations, so a broken build
    // is not reported as a fast one.
    if (!ok) state.SkipWithError("build failed");
  }
}
// The work is done in child processes, whose CPU time is not this thread's, so wall time is
// measured. The iteration count is fixed at 5 because each one is a whole build.
BENCHMARK(BM_Build200_Driver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Build200_MakeDirect(benchmark::State& state) {
  Project200& p = TheProject();
  for (auto _ : state) {
    state.PauseTiming();
    RealClean(p.dir);
    state.ResumeTiming();
    // CF_DIR has the same value as cfDirMakeForm in the driver's run, and the makefile is the same
    // one.
    auto make = sys::DualPipeOpen(0, {"make", "CF_DIR=cf/", "COMPILER=default",
                                      "GCC_CC_FLAGS=-fno-diagnostics-show-caret", "-j" + std::to_string(Jobs()), "-C",
                                      p.dir, "-f", p.dir + "/hello-debug.Makefile"});
    // A null result means make did not start. GetExitCode waits for the end, which puts the whole
    // build inside the timed part.
    if (!make || make->GetExitCode() != 0) state.SkipWithError("make failed");
  }
}
BENCHMARK(BM_Build200_MakeDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
