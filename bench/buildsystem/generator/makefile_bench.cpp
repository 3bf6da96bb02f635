// Makefile generation for a project of 10,000 files: 100 folders of 100
// sources (C, C++ and Vx), some with options of their own or restricted to
// a platform, the way large projects look. Measured are the makefile's text,
// its generation with the atomic write, and the whole of what the IDE does
// before a build of a project that is not loaded yet: reading the project
// file from disk, then writing the configurations folder (crossplatform.mk,
// the compiler's .cf file) and the makefile. Goals: loading < 100 ms,
// generating and writing < 200 ms, both together < 300 ms; each is printed
// at the end with "met" or "missed" (a missed one makes the exit status 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buildsystem/compilercf.h"
#include "buildsystem/logsink.h"
#include "buildsystem/makefile.h"
#include "project/projectfile.h"
#include "settings/compilerconfig.h"

namespace {

std::string ProjectText() {
  std::string files;
  for (int d = 0; d < 100; ++d) {
    if (d) files += ",\n";
    files += "{ \"folder\": \"module" + std::to_string(d) + "\"";
    if (d % 10 == 0) files += ", \"options\": { \"preprocessorDefinitions\": [ \"PART=" + std::to_string(d) + "\" ] }";
    files += ", \"files\": [";
    for (int i = 0; i < 100; ++i) {
      const std::string base = "source_file_" + std::to_string(d) + "_" + std::to_string(i);
      const char* ext = i % 5 == 0 ? ".vx" : i % 7 == 0 ? ".cpp" : ".c";
      if (i) files += ", ";
      if (i % 25 == 1)
        files += "{ \"fileName\": \"" + base + ext + "\", \"options\": { \"includeDirs\": [ \"inc/" + base + "\" ] } }";
      else if (i % 33 == 2)
        files += "{ \"fileName\": \"" + base + ext +
                 "\", \"platforms\": [ { \"name\": \"win32\", \"options\": { \"excludeFromBuild\": true } } ] }";
      else
        files += "\"" + base + ext + "\"";
    }
    files += "] }";
  }
  return "{ \"version\": 0.2, \"moduleName\": \"big\", \"options\": { \"targetFileName\": \"big\", "
         "\"libraries\": [ \"m\", \"pthread\" ] },\n"
         "\"platforms\": [ { \"name\": \"linux\", \"options\": { \"compilerOptions\": [ \"-DLINUX\" ] } } ],\n"
         "\"configurations\": [ { \"name\": \"Debug\", \"options\": { \"debug\": true } } ],\n"
         "\"files\": [\n" + files + "\n] }\n";
}

std::unique_ptr<vide::Project>& BigProject() {
  static std::unique_ptr<vide::Project> project = [] {
    std::string error;
    auto p = vide::LoadProjectFromText(ProjectText(), "/tmp/vardo-bench-gen/big.vpj", "Debug", &error);
    if (!p) fprintf(stderr, "cannot load the project: %s\n", error.c_str());
    return p;
  }();
  return project;
}

void BM_MakefileText10000(benchmark::State& state) {
  auto& project = BigProject();
  if (!project) return state.SkipWithError("no project");
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = vide::MakefileText(*project, project->config());
    size = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MakefileText10000)->Unit(benchmark::kMillisecond);

// The whole generation as the IDE runs it: text and the atomic write.
void BM_GenerateMakefile10000(benchmark::State& state) {
  auto& project = BigProject();
  if (!project) return state.SkipWithError("no project");
  char dirTemplate[] = "/tmp/vardo-bench-gen-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) return state.SkipWithError("no temporary folder");
  const std::string path = std::string(dir) + "/big-Debug.Makefile";
  for (auto _ : state) {
    if (!vide::GenerateMakefile(*project, path.c_str(), false, nullptr, project->config()))
      return state.SkipWithError("generation failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GenerateMakefile10000)->Unit(benchmark::kMillisecond);

// Medians of the whole: load, then generate and write.
double gLoadMs = 0, gGenerateMs = 0, gWholeMs = 0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// From the project file on disk to the makefile on disk, as before a build.
void BM_LoadAndGenerate10000(benchmark::State& state) {
  char dirTemplate[] = "/tmp/vardo-bench-gen-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) return state.SkipWithError("no temporary folder");
  const std::string path = std::string(dir) + "/big.vpj";
  std::ofstream(path) << ProjectText();
  auto compiler = vide::MakeDefaultCompiler("Default", false);
  std::vector<double> load, generate, whole;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  for (auto _ : state) {
    const auto start = Clock::now();
    std::string error;
    auto project = vide::LoadProject(path, "Debug", &error);
    if (!project) return state.SkipWithError(error.c_str());
    const auto loaded = Clock::now();
    vide::CollectingLogSink log;
    const bool vx = project->topNode().ContainsFilesWithExtension("vx", project->config());
    if (!vide::GenerateCrossPlatformMk(*project, nullptr, nullptr, &error) ||
        !vide::GenerateCompilerCf(*project, *compiler, vx, nullptr, &log, &error) ||
        !vide::GenerateMakefile(*project, nullptr, false, nullptr, project->config(), nullptr, &log, &error))
      return state.SkipWithError((log.Joined() + error).c_str());
    const auto written = Clock::now();
    load.push_back(ms(start, loaded));
    generate.push_back(ms(loaded, written));
    whole.push_back(ms(start, written));
  }
  gLoadMs = Median(load);
  gGenerateMs = Median(generate);
  gWholeMs = Median(whole);
  state.counters["load_ms"] = gLoadMs;
  state.counters["generate_ms"] = gGenerateMs;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadAndGenerate10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gWholeMs <= 0) return 0;  // filtered out
  const struct {
    const char* what;
    double ms, goal;
  } goals[] = {{"loading the 10,000-file project", gLoadMs, 100},
               {"generating and writing its makefile and configuration files", gGenerateMs, 200},
               {"both, from the project file to the makefile", gWholeMs, 300}};
  bool met = true;
  for (const auto& g : goals) {
    std::printf("%s: %.1f ms; goal < %.0f ms: %s (%.2f)\n", g.what, g.ms, g.goal, g.ms < g.goal ? "met" : "missed",
                g.ms / g.goal);
    met = met && g.ms < g.goal;
  }
  return met ? 0 : 3;
}
