// Load and save of a generated project: 10,000 files in 500 folders (50 top
// folders of 9 sub-folders each, 20 files per folder), 5% of the files with
// per-file options. Target: < 100 ms for each of load and save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "project/projectfile.h"
#include "runtime/sys/atomicfile.h"

namespace {

using vide::Project;

// One counter, captured by reference in fileEntry, numbers the files across the whole tree, so no
// two entries share a name. The total is 50 * (20 + 9 * 20) = 10,000.
std::string GeneratedProjectText() {
  std::string s = R"({ "version": 0.2, "moduleName": "big",
  "options": { "targetFileName": "big", "warnings": "all", "includeDirs": [ "inc" ] },
  "configurations": [ { "name": "Debug", "options": { "debug": true } },
                      { "name": "Release", "options": { "optimization": "speed" },
                        "platforms": [ { "name": "linux", "options": { "libraries": [ "m" ] } } ] } ],
  "files": [)";
  int file = 0;
  auto fileEntry = [&](const std::string& folder) {
    // Numbers divisible by 3 get ".vx", the others ".c": file0.vx, file1.c, file2.c, file3.vx.
    const std::string name = "file" + std::to_string(file) + (file % 3 ? ".c" : ".vx");
    std::string e;
    // A folder takes 20 consecutive numbers, so exactly one of its files matches: 7 in the first
    // folder, 27 in the second, 47 in the third.
    if (file % 20 == 7) {  // 5% with per-file options
      e = R"({ "fileName": ")" + name + R"(", "options": { "preprocessorDefinitions": [ "F)" +
          std::to_string(file) + R"(" ] }, "configurations": [ { "name": "Release", "options": { "excludeFromBuild": true } } ] })";
    } else {
      e = "\"" + name + "\"";
    }
    (void)folder;
    ++file;
    return e;
  };
  for (int top = 0; top < 50; ++top) {
    if (top) s += ",";
    const std::string topName = "module" + std::to_string(top);
    s += "\n    { \"folder\": \"" + topName + "\", \"files\": [";
    for (int i = 0; i < 20; ++i) s += (i ? ", " : " ") + fileEntry(topName);
    for (int sub = 0; sub < 9; ++sub) {
      const std::string subName = "part" + std::to_string(sub);
      // The comma needs no condition here: the parent's own 20 files have already been written
      // before the first sub-folder.
      s += ",\n      { \"folder\": \"" + subName + "\", \"files\": [";
      for (int i = 0; i < 20; ++i) s += (i ? ", " : " ") + fileEntry(topName + "/" + subName);
      s += " ] }";
    }
    s += " ] }";
  }
  s += "\n  ] }\n";
  return s;
}

struct Fixture {
  Fixture() {
    // mkdtemp replaces the X characters in place, so the template must be a writable string, and
    // afterwards it holds the real folder name.
    std::string templ = (std::filesystem::temp_directory_path() / "vide-bench-XXXXXX").string();
    dir = mkdtemp(templ.data()) ? templ : std::string("/tmp");
    path = dir + "/big.vpj";
    vardo::sys::AtomicWriteFile(path, GeneratedProjectText());
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::string path;
};

// The project is generated on the first call and then shared by the three benchmarks. They call
// this ahead of their timing loops, so generating and writing the file is not measured.
Fixture& Files() {
  static Fixture f;
  return f;
}

void BM_LoadProject(benchmark::State& state) {
  const std::string& path = Files().path;
  std::size_t nodes = 0;
  for (auto _ : state) {
    // The project is also destroyed at the end of the loop body, so the time covers freeing the
    // tree as well as loading it.
    std::unique_ptr<Project> p = vide::LoadProject(path, "Debug");
    if (!p) state.SkipWithError("load failed");
    nodes = p ? p->topNode().files.size() : 0;
    benchmark::DoNotOptimize(p);
  }
  state.counters["topNodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state) {
  std::unique_ptr<Project> p = vide::LoadProject(Files().path, "Debug");
  if (!p) {
    state.SkipWithError("load failed");
    return;
  }
  // Saving goes to a second file so that big.vpj, the input of the load in the other benchmarks,
  // stays as generated.
  const std::string out = Files().dir + "/saved.vpj";
  for (auto _ : state) {
    if (!p->Save(out)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

// The writer alone, without the file system.
void BM_ProjectFileText(benchmark::State& state) {
  std::unique_ptr<Project> p = vide::LoadProject(Files().path, "Debug");
  if (!p) {
    state.SkipWithError("load failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = vide::ProjectFileText(*p);
    // The project does not change between iterations, so keeping the size of the last text is
    // enough for the counter.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProjectFileText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
