// Find in files in process over the generated source tree (about 10,000
// files shaped like a real source tree, see sourcetree.h) against
// `grep -rn` (and -rni, -rnw) on the same tree, both writing their results
// into a pipe-like sink. compare_find.sh times the search as a process next
// to grep and ripgrep. The tree is generated once under $TMPDIR (or /tmp)
// and removed at the end; the first runs of each warm the page cache.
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

#include "bench/find/sourcetree.h"
#include "shell/find/searchthread.h"

extern char** environ;

namespace {

std::string gRoot;
std::uint64_t gBytes = 0;

// The three searches: a literal, ignoring case, as a whole word.
struct Kind {
  bool matchCase, wholeWord;
  const char* grepFlags;
  const char* name;
};
const Kind kinds[] = {{true, false, "-rn", "literal"}, {false, false, "-rni", "ignore case"}, {true, true, "-rnw", "whole word"}};

// Discards what it is given, as a pipe to a reader would.
class CountingSink : public vide::StatusLogSink {
 public:
  void Log(std::string_view text) override { bytes += text.size(); }
  void Tell(std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

std::size_t RunFind(const Kind& k) {
  CountingSink sink;
  vide::SearchThread thread(sink);
  thread.SetProgressInterval(40);  // as the dialog does
  vide::SearchJob job;
  job.criteria.mode = vide::FindInFilesMode::directory;
  job.criteria.dir = gRoot;
  job.criteria.subDirs = true;
  job.criteria.contentCriteria = "memcpy";
  job.criteria.contentMatchCase = k.matchCase;
  job.criteria.contentWholeWord = k.wholeWord;
  job.criteria.filter = {"All files", ""};
  const vide::SearchTotals totals = thread.Run(job);
  benchmark::DoNotOptimize(totals.matchTotal);
  return sink.bytes;
}

// grep's output goes into a pipe that is read and thrown away (grep would
// stop at the first match if it saw /dev/null).
std::size_t RunGrep(const Kind& k) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<std::string> args = {"grep", k.grepFlags, "memcpy", gRoot};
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
  const Kind& k = kinds[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(RunFind(k));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
  state.SetLabel(k.name);
}
BENCHMARK(BM_FindInFiles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Grep(benchmark::State& state) {
  const Kind& k = kinds[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(RunGrep(k));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
  state.SetLabel(k.grepFlags);
}
BENCHMARK(BM_Grep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  const vardo::bench::TreeStats stats = vardo::bench::GenerateSourceTree(gRoot);
  gBytes = stats.bytes;
  std::printf("tree: %d files in %d folders, %.1f MB, %.0f %% under 20 KB\n", stats.files, stats.folders,
              stats.bytes / 1e6, 100.0 * stats.under20k / stats.files);
  for (const Kind& k : kinds) {  // warm the page cache
    RunFind(k);
    RunGrep(k);
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  for (const Kind& k : kinds) {
    const double ours = MedianSeconds([&] { RunFind(k); }, 7);
    const double grep = MedianSeconds([&] { RunGrep(k); }, 7);
    std::printf("%-12s find in files %.1f ms, grep %s %.1f ms, ratio %.2f (ripgrep: bench/find/compare_find.sh)\n",
                k.name, ours * 1e3, k.grepFlags, grep * 1e3, ours / grep);
  }
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
  return 0;
}
