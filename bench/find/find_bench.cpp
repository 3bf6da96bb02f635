// Find in files over a generated 100 MB source tree against `grep -rn` (and
// `grep -rni` for the search that ignores case) on the same tree, both
// writing their results into a pipe-like sink. Target: at most 1.5 times
// grep's wall time. The tree is generated once under $TMPDIR (or /tmp) and
// removed at the end; the first runs of each warm the page cache.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "shell/find/searchthread.h"

extern char** environ;

namespace {

std::string gRoot;

// Words of a source file; "needle" shows up in about one line in 500.
void GenerateTree(const std::string& root, std::size_t totalBytes) {
  static const char* words[] = {"int", "return", "value", "count", "index", "buffer", "struct", "const",
                                "void", "static", "for", "while", "if", "else", "size", "data",
                                "node", "list", "next", "prev", "Window", "Button", "caption", "=",
                                "+", "(", ")", "{", "}", ";", "//", "0", "1", "x", "y", "name"};
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> word(0, sizeof(words) / sizeof(words[0]) - 1), len(3, 14), hit(0, 499);
  std::size_t written = 0;
  int file = 0;
  while (written < totalBytes) {
    const std::string dir = root + "/mod" + std::to_string(file / 100) + "/sub" + std::to_string(file / 10 % 10);
    std::filesystem::create_directories(dir);
    std::string text;
    while (text.size() < 48 * 1024) {
      const int n = len(rng);
      for (int i = 0; i < n; ++i) {
        text += words[word(rng)];
        text += ' ';
      }
      if (hit(rng) == 0) text += "needle ";
      text += '\n';
    }
    std::ofstream(dir + "/file" + std::to_string(file) + (file % 3 ? ".vx" : ".c"), std::ios::binary) << text;
    written += text.size();
    ++file;
  }
}

// Discards what it is given, as a pipe to a reader would.
class CountingSink : public vide::StatusLogSink {
 public:
  void Log(std::string_view text) override { bytes += text.size(); }
  void Tell(std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

std::size_t RunFind(bool matchCase) {
  CountingSink sink;
  vide::SearchThread thread(sink);
  vide::SearchJob job;
  job.criteria.mode = vide::FindInFilesMode::directory;
  job.criteria.dir = gRoot;
  job.criteria.subDirs = true;
  job.criteria.contentCriteria = "needle";
  job.criteria.contentMatchCase = matchCase;
  job.criteria.filter = {"All files", ""};
  const vide::SearchTotals totals = thread.Run(job);
  benchmark::DoNotOptimize(totals.matchTotal);
  return sink.bytes;
}

// grep's output goes into a pipe that is read and thrown away (grep would
// stop at the first match if it saw /dev/null).
std::size_t RunGrep(bool ignoreCase) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<std::string> args = {"grep", ignoreCase ? "-rni" : "-rn", "needle", gRoot};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::size_t bytes = 0;
  char buffer[65536];
  for (ssize_t n; rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) bytes += static_cast<std::size_t>(n);
  close(fds[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return bytes;
}

void BM_FindInFiles(benchmark::State& state) {
  const bool matchCase = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(RunFind(matchCase));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_FindInFiles)->Arg(1)->Arg(0)->ArgName("matchCase")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepRn(benchmark::State& state) {
  const bool ignoreCase = !state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(RunGrep(ignoreCase));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_GrepRn)->Arg(1)->Arg(0)->ArgName("matchCase")->Unit(benchmark::kMillisecond)->UseRealTime();

double MedianSeconds(const std::function<void()>& run, int times) {
  std::vector<double> t;
  for (int i = 0; i < times; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    run();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vardo-find-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  gRoot = tmpl;
  GenerateTree(gRoot, 100u * 1024 * 1024);
  RunFind(true);  // warm the page cache
  RunGrep(false);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  for (const bool matchCase : {true, false}) {
    const double ours = MedianSeconds([&] { RunFind(matchCase); }, 5);
    const double grep = MedianSeconds([&] { RunGrep(!matchCase); }, 5);
    std::printf("%s: find in files %.1f ms, grep %s %.1f ms, ratio %.2f (target <= 1.50)\n",
                matchCase ? "match case" : "ignore case", ours * 1e3, matchCase ? "-rn" : "-rni", grep * 1e3,
                ours / grep);
  }
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
  return 0;
}
