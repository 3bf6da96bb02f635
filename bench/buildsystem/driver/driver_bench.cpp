// Parse throughput on a large build log of real gcc output captured when the
// bench starts, a third of its lines naming system headers by their absolute
// paths (goal: at least 200 MB/s), and the wall time of a 200-file C build
// through the driver against make run directly on the same generated
// makefile with the same command line (goal: at most 1.03 times). Both
// goals are printed at the end with "met" or "missed"; a missed one makes
// the exit status 3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/driver.h"
#include "buildsystem/driver/makecommand.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/makefile.h"
#include "project/direxpression.h"
#include "project/projectfile.h"
#include "runtime/sys/dualpipe.h"
#include "settings/compilerconfig.h"
#include "buildsystem/noderules.h"

namespace {

namespace fs = std::filesystem;
namespace sys = vardo::sys;
using namespace vide;

const std::string fixtures = std::string(VARDO_TEST_FIXTURES) + "/buildoutput";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct NullSink : LogSink {
  std::size_t bytes = 0;
  void Log(std::string_view text) override { bytes += text.size(); }
};

struct Paths : BuildOutputPaths {
  std::string ProjectDir() const override { return fixtures + "/proj"; }
};

// A chatty build as the driver sees it: a project of C files full of the
// usual warnings, built once with the real make -j4 and gcc through the
// driver's own command line (merged output, no caret lines), captured here
// and now. Its log is mostly gcc's diagnostics and make's echoed commands;
// the calls that pass integers for pointers give notes that name the
// system headers by their long absolute paths, and the include chains to them.
std::string CaptureWarningsBuild() {
  char pattern[] = "/tmp/driver-bench-warnings-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  fs::create_directories(dir + "/src");
  std::string files;
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(i);
    std::ofstream f(dir + "/src/module" + n + ".c");
    f << "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n#include <time.h>\n"
         "#include <pthread.h>\n#include <sys/socket.h>\n#include <sys/stat.h>\n";
    for (int k = 0; k < 8; ++k) {
      const std::string id = n + "_" + std::to_string(k);
      f << "static int helper" << id << "(void) { return " << k << "; }\n"
        << "int work" << id << "(int count, unsigned limit, const char* text, long handle) {\n"
        << "  int unused" << k << ";\n"
        << "  char buffer[8];\n"
        << "  struct stat st;\n"
        << "  if (count < limit) count++;\n"
        << "  printf(\"%s %d\\n\", count, text);\n"
        << "  strcpy(buffer, text);\n"
        << "  memcpy(count, handle, 4);\n"
        << "  fputs(count, stdout);\n"
        << "  stat(count, &st);\n"
        << "  connect(count, handle, 0);\n"
        << "  pthread_mutex_lock(handle);\n"
        << "  localtime(count);\n"
        << "  long value = (long)text + strlen(handle);\n"
        << "  if (value = count) return 1;\n"
        << "}\n";
    }
    files += std::string(files.empty() ? "" : ", ") + "\"src/module" + n + ".c\"";
  }
  std::ofstream(dir + "/src/main.c") << "int main(void) { return 0; }\n";
  std::ofstream(dir + "/warn.vpj")
      << "{ \"version\": 0.2, \"moduleName\": \"warn\", \"options\": { \"targetFileName\": \"warn\", "
         "\"warnings\": \"all\", \"compilerOptions\": [ \"-Wextra\" ] }, \"files\": [ \"src/main.c\", "
      << files << " ] }\n";
  std::string error, log;
  auto project = LoadProject(dir + "/warn.vpj", {}, &error);
  auto compiler = MakeDefaultCompiler("Default", false);
  if (project && GenerateCrossPlatformMk(*project, nullptr, nullptr, &error) &&
      GenerateCompilerCf(*project, *compiler, false, nullptr, nullptr, &error) &&
      GenerateMakefile(*project, nullptr, false, nullptr, nullptr, nullptr, nullptr, &error)) {
    MakeInvocation m;
    m.makeCommand = "make";
    m.cfDir = CompilerConfigsDirMakeForm(*project, nullptr);
    m.compilerName = CompilerNameForMake(compiler->nameText());
    m.numJobs = 4;
    m.ccNoCaret = true;
    m.projectDir = dir;
    m.makefilePath = dir + "/" + GetMakefileName(project->name(), nullptr);
    if (auto make = sys::DualPipeOpen(sys::pipeReadOutput | sys::pipeReadError, ComposeMakeCommand(m).argv)) {
      char buffer[65536];
      for (std::ptrdiff_t n; (n = make->Read(buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
      make->GetExitCode();
    }
  } else {
    std::fprintf(stderr, "generating the warnings project failed: %s\n", error.c_str());
  }
  fs::remove_all(dir);
  return log;
}

// About 64 MB of real output: the captured warnings build, and the
// captured logs of the fixtures (errors, linker messages, g++, make).
const std::string& LargeLog() {
  static const std::string log = [] {
    std::string unit = CaptureWarningsBuild();
    for (const char* name : {"clean", "warnings", "errors", "fatal", "undefined", "undefined-nodebug", "cxx",
                             "ldmissing", "submake"})
      unit += ReadFile(fixtures + "/" + std::string(name) + ".log");
    for (std::size_t at = unit.find("@PROJECT@"); at != std::string::npos; at = unit.find("@PROJECT@", at))
      unit.replace(at, 9, fixtures + "/proj");
    std::string all;
    while (all.size() < (64u << 20)) all += unit;
    return all;
  }();
  return log;
}

double gParseMBps = 0;     // median over the iterations
double gBuildRatio = 0;    // driver / make, median

// Lines of each kind in the log, so that the figure says what was parsed.
void CountKinds(benchmark::State& state, const std::string& log) {
  std::size_t lines = 0, diagnostics = 0, commands = 0, systemHeaders = 0;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string_view line(log.data() + at, end - at);
    ++lines;
    if (line.find("/usr/include/") != std::string_view::npos) ++systemHeaders;
    if (line.find(": warning: ") != std::string_view::npos || line.find(": error: ") != std::string_view::npos ||
        line.find(": note: ") != std::string_view::npos)
      ++diagnostics;
    else if (line.substr(0, 4) == "gcc " || line.substr(0, 4) == "g++ ")
      ++commands;
    at = end + 1;
  }
  state.counters["diagnostic_share"] = lines ? static_cast<double>(diagnostics) / lines : 0;
  state.counters["system_header_share"] = lines ? static_cast<double>(systemHeaders) / lines : 0;
  state.counters["command_share"] = lines ? static_cast<double>(commands) / lines : 0;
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
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    NullSink sink;
    BuildOutputParser parser(tools, paths, sink);
    LineSplitter split;
    std::string_view line;
    // Fed in pipe-sized pieces, as the driver reads them.
    for (std::size_t at = 0; at < log.size(); at += 65536) {
      split.Feed(std::string_view(log).substr(at, 65536));
      while (split.Next(line))
        if (!line.empty()) parser.HandleLine(line);
    }
    benchmark::DoNotOptimize(sink.bytes);
    benchmark::DoNotOptimize(parser.errors());
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  std::sort(seconds.begin(), seconds.end());
  if (!seconds.empty()) gParseMBps = log.size() / 1e6 / seconds[seconds.size() / 2];
  CountKinds(state, log);
}
BENCHMARK(BM_ParseBuildOutput)->Unit(benchmark::kMillisecond);

// ---- a 200-file C project

// A generated project: the project file, its 200 sources, and the makefile,
// crossplatform.mk and .cf file the generator writes, in a temporary folder.
struct Project200 {
  std::string dir;
  std::unique_ptr<Project> project;
  std::shared_ptr<CompilerConfig> compiler;
  Project200() {
    char pattern[] = "/tmp/driver-bench200XXXXXX";
    dir = ::mkdtemp(pattern);
    fs::create_directory(dir + "/src");
    std::string files = "\"src/main.c\"";
    std::ofstream main(dir + "/src/main.c");
    main << "#include <stdio.h>\n";
    for (int i = 0; i < 199; ++i) main << "int unit" << i << "(int);\n";
    main << "int main(void) { int s = 0;\n";
    for (int i = 0; i < 199; ++i) main << "   s += unit" << i << "(" << i << ");\n";
    main << "   printf(\"%d\\n\", s); return 0; }\n";
    main.close();
    for (int i = 0; i < 199; ++i) {
      std::string name = "src/unit" + std::to_string(i) + ".c";
      files += ", \"" + name + "\"";
      std::ofstream f(dir + "/" + name);
      f << "#include <stdio.h>\n#include <string.h>\n";
      for (int k = 0; k < 20; ++k)
        f << "static int f" << k << "(int x) { char b[64]; snprintf(b, sizeof b, \"%d\", x * " << k
          << "); return (int)strlen(b) + x; }\n";
      f << "int unit" << i << "(int x) { return f0(x)";
      for (int k = 1; k < 20; ++k) f << " + f" << k << "(x)";
      f << "; }\n";
    }
    std::ofstream(dir + "/hello.vpj")
        << "{ \"version\": 0.2, \"moduleName\": \"hello\", \"options\": { \"targetFileName\": \"hello\", "
           "\"warnings\": \"all\" }, \"configurations\": [ { \"name\": \"Debug\", \"options\": { \"debug\": "
           "true } } ], \"files\": [ "
        << files << " ] }\n";
    std::string error;
    project = LoadProject(dir + "/hello.vpj", "Debug", &error);
    compiler = MakeDefaultCompiler("Default", false);
    compiler->numJobs = Jobs();
    if (!project || !GenerateCrossPlatformMk(*project, nullptr, nullptr, &error) ||
        !GenerateCompilerCf(*project, *compiler, false, nullptr, nullptr, &error) ||
        !GenerateMakefile(*project, nullptr, false, nullptr, project->config(), nullptr, nullptr, &error)) {
      std::fprintf(stderr, "generating the 200-file project failed: %s\n", error.c_str());
      project.reset();
    }
  }
  ~Project200() { fs::remove_all(dir); }
  static int Jobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }
};

Project200& TheProject() {
  static Project200 p;
  return p;
}

struct Pump : BuildPump {
  bool StopRequested() const override { return false; }
};

using Seconds = std::chrono::duration<double>;

// One build of the project through Project::Build.
bool DriverBuild(Project200& p) {
  NullSink sink;
  Pump pump;
  WorkspaceBuildContext ctx(sink, pump);
  ctx.projects = {p.project.get()};
  bool ok = ProjectBuild(*p.project, BuildType::build, nullptr, *p.compiler, p.project->config(), 0,
                         BuildOutputMode::normal, SingleFileCompileMode::normal, ctx);
  return ok;
}

bool RealClean(Project200& p) {
  NullSink sink;
  Pump pump;
  WorkspaceBuildContext ctx(sink, pump);
  return ProjectClean(*p.project, *p.compiler, p.project->config(), 0, CleanType::realClean, BuildOutputMode::normal,
                      ctx);
}

// The make command line the driver composes for this build (its first
// build also warms the caches).
std::vector<std::string> DriverCommand(Project200& p) {
  NullSink sink;
  Pump pump;
  WorkspaceBuildContext ctx(sink, pump);
  BuildDriver driver(ctx);
  driver.Build(BuildType::build, nullptr, *p.compiler,
               MakeBuildSubject(*p.project, *p.compiler, p.project->config(), 0, nullptr), 0,
               BuildOutputMode::normal, SingleFileCompileMode::normal);
  return driver.lastCommand().argv;
}

// Each iteration builds from clean twice, once through the driver and once
// with make alone (the driver's own command line, output to /dev/null), in
// alternating order. The counters are medians over the iterations, so that
// a burst of load on the machine does not decide the ratio (target:
// driver <= 1.03 x make); ratio_total is the ratio of the summed times.
void BM_Build200_DriverVsMake(benchmark::State& state) {
  Project200& p = TheProject();
  if (!p.project) {
    state.SkipWithError("no project");
    return;
  }
  const std::vector<std::string> command = DriverCommand(p);
  auto objDir = p.project->GetObjDirExpression(p.compiler.get(), p.project->config(), 0);
  const std::string lastObject = p.dir + "/" + objDir->dir() + "/unit198.o";
  std::vector<double> driverTimes, makeTimes, ratios;
  bool driverFirst = true;
  for (auto _ : state) {
    double took[2] = {0, 0};  // driver, make
    for (int turn = 0; turn < 2; ++turn) {
      const bool driver = (turn == 0) == driverFirst;
      if (!RealClean(p) || fs::exists(lastObject)) state.SkipWithError("clean failed");
      auto start = std::chrono::steady_clock::now();
      bool ok = false;
      if (driver) {
        ok = DriverBuild(p);
      } else if (auto make = sys::DualPipeOpen(0, command)) {
        ok = make->GetExitCode() == 0;
      }
      took[driver ? 0 : 1] = Seconds(std::chrono::steady_clock::now() - start).count();
      if (!ok || !fs::exists(lastObject)) state.SkipWithError(driver ? "driver build failed" : "make failed");
    }
    driverTimes.push_back(took[0]);
    makeTimes.push_back(took[1]);
    ratios.push_back(took[0] / took[1]);
    driverFirst = !driverFirst;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  double driverSum = 0, makeSum = 0;
  for (double t : driverTimes) driverSum += t;
  for (double t : makeTimes) makeSum += t;
  state.counters["driver_s"] = median(driverTimes);
  state.counters["make_s"] = median(makeTimes);
  state.counters["ratio"] = median(ratios);
  gBuildRatio = median(ratios);
  state.counters["ratio_total"] = makeSum > 0 ? driverSum / makeSum : 0;
  state.counters["jobs"] = Project200::Jobs();
}
BENCHMARK(BM_Build200_DriverVsMake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool met = true;
  if (gParseMBps > 0) {
    std::printf("build-output parser: %.0f MB/s on a captured make -j4 log; goal >= 200 MB/s: %s (%.2f)\n", gParseMBps,
                gParseMBps >= 200 ? "met" : "missed", gParseMBps / 200);
    met = met && gParseMBps >= 200;
  }
  if (gBuildRatio > 0) {
    std::printf("build through the driver: %.3f x make; goal <= 1.03: %s (%.3f)\n", gBuildRatio,
                gBuildRatio <= 1.03 ? "met" : "missed", gBuildRatio);
    met = met && gBuildRatio <= 1.03;
  }
  return met ? 0 : 3;
}
