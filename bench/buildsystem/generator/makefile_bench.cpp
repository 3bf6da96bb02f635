// Makefile generation for a project of 10,000 files: 100 folders of 100
// sources (C, C++ and Vx), some with options of their own or restricted to
// a platform, the way large projects look. Target: < 200 ms per makefile.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "buildsystem/makefile.h"
#include "project/projectfile.h"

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

}  // namespace

BENCHMARK_MAIN();
