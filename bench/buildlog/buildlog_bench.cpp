// A build that prints about 500,000 lines through the IDE's build log
// against plain make, in the same run. The IDE side is the build driver with
// the output parser writing into a LogBox shown as the output panel shows it
// (offscreen), the event loop turning between bursts as in the IDE; a third
// run writes the parser's lines into a sink that throws them away, to tell
// the log's share. make alone has its output drained through a pipe. Every
// run uses the same make command line.
//
// Two modes:
//   real      make -jN runs gcc on generated C files full of unused
//             variables, and gcc prints the warnings (goal: the IDE at most
//             1.5 times plain make).
//   at-once   the output of such a build, captured first and repeated to
//             500,000 lines (about 33 MB), which make prints with one cat:
//             the whole output arrives at once (goal: shown, the log at its
//             end, within 1 s, and no GUI gap over 16 ms).
// Both report the longest GUI gap (the longest time input waited for the
// event loop; in the real build that includes the driver's waits for make),
// what the log kept and peak memory, and print the goals with "met" or
// "missed"; a missed goal makes the exit status 3.
//
//   bench_buildlog [real|at-once] [files] [rounds] [jobs]   (real: 250 files, about 525,000 lines)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildsystem/driver/driver.h"
#include "settings/compilerconfig.h"
#include "shell/buildpump.h"
#include "bench/buildlog/gapmeter.h"
#include "shell/logbox.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program with its output (both streams) drained through a pipe;
// false when it did not start or failed.
bool RunDrained(const std::vector<std::string>& args, const std::string& workDir, std::string* keep = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[65536];
  for (ssize_t n; rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    if (keep) keep->append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A C file that gcc warns about 2,100 times (100 functions of 20 unused variables).
void WriteNoisySource(const std::string& path) {
  std::ofstream source(path);
  for (int f = 0; f < 100; ++f) {
    source << "int function" << f << "(int x) {\n";
    for (int v = 0; v < 20; ++v) source << "  int unused" << v << " = x;\n";
    source << "  return x;\n}\n";
  }
}

constexpr const char* noisyMakefile =
    "SRCS := $(sort $(wildcard src/*.c))\n"
    "OBJS := $(SRCS:src/%.c=obj/%.o)\n"
    "all: $(OBJS)\n"
    "obj/%.o: src/%.c | obj\n"
    "\tgcc -Wall -Wextra -fno-diagnostics-show-caret -c $< -o $@\n"
    "obj:\n"
    "\tmkdir -p obj\n";

struct Context : vide::BuildContext {
  explicit Context(vide::LogSink& sink) : sink(sink) {}
  vide::LogSink& log() override { return sink; }
  vide::BuildPump& pump() override { return shellPump; }
  vide::LogSink& sink;
  vide::ShellBuildPump shellPump{[] { return false; }};
};

struct NullSink : vide::LogSink {
  void Log(std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}


double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : 0;
}

long PeakMegabytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const bool atOnce = argc > 1 && std::strcmp(argv[1], "at-once") == 0;
  const int first = argc > 1 && (atOnce || std::strcmp(argv[1], "real") == 0) ? 2 : 1;
  const int files = argc > first ? std::atoi(argv[first]) : atOnce ? 40 : 250;
  const int rounds = argc > first + 1 ? std::atoi(argv[first + 1]) : 3;
  const int jobs = argc > first + 2 ? std::atoi(argv[first + 2]) : 4;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  char pattern[] = "/tmp/vardo-buildlog-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  fs::create_directories(dir + "/src");
  for (int i = 0; i < files; ++i) WriteNoisySource(dir + "/src/module" + std::to_string(i) + ".c");
  std::ofstream(dir + "/Makefile") << noisyMakefile;

  auto compiler = vide::MakeDefaultCompiler("Default", false);
  compiler->numJobs = jobs;
  vide::BuildSubject subject;
  subject.projectName = "bench";
  subject.projectDir = dir;
  subject.configName = "Debug";
  subject.makefileName = "Makefile";
  subject.cfDirMakeForm = "cf/";
  subject.objDir = "obj";
  subject.targetFileName = "bench";
  auto clean = [&] {
    std::error_code ec;
    fs::remove_all(dir + "/obj", ec);
  };
  auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };

  std::size_t outputLines = 0, outputBytes = 0;
  if (atOnce) {
    // A real build's output first, then repeated to 500,000 lines; make
    // prints all of it with one command.
    std::string captured;
    if (!RunDrained({"make", "-j" + std::to_string(jobs)}, dir, &captured) || captured.empty()) {
      std::fprintf(stderr, "the build whose output is repeated failed\n");
      return 1;
    }
    std::ofstream out(dir + "/output.txt", std::ios::binary);
    for (std::size_t at = 0; outputLines < 500000;) {
      const std::size_t end = captured.find('\n', at);
      if (end == std::string::npos) {
        at = 0;
        continue;
      }
      out.write(captured.data() + at, static_cast<std::streamsize>(end - at + 1));
      outputBytes += end - at + 1;
      ++outputLines;
      at = end + 1 == captured.size() ? 0 : end + 1;
    }
    out.close();
    std::ofstream(dir + "/Makefile") << "all:\n\t@cat output.txt\n";
  }

  std::vector<double> ide, parserOnly, make, gaps, cpuGaps;
  long shownLines = 0;
  long long droppedLines = 0;
  bool following = false, lastShown = false;
  std::string summary, lastLine;
  std::vector<std::string> makeArgs;
  vardo::bench::GapMeter meter;
  for (int r = 0; r < rounds; ++r) {
    // The IDE: driver, parser and the build log as the output panel shows it.
    {
      clean();
      vide::LogBox box;
      box.resize(800, 240);
      box.show();
      QApplication::processEvents();
      Context ctx(box);
      vide::BuildDriver driver(ctx);
      meter.Start();
      const auto start = Clock::now();
      driver.Build(vide::BuildType::build, nullptr, *compiler, subject, 0, vide::BuildOutputMode::normal,
                   vide::SingleFileCompileMode::normal);
      // Shown: what was written is in the document and the box has settled on its end.
      while (box.queuedBytes() > 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
      QApplication::processEvents();
      ide.push_back(seconds(start));
      const auto [wallGap, cpuGap] = meter.Stop();
      gaps.push_back(wallGap);
      cpuGaps.push_back(cpuGap);
      shownLines = box.document()->blockCount();
      droppedLines = box.droppedLines();
      following = box.verticalScrollBar()->value() == box.verticalScrollBar()->maximum();
      summary = box.document()->lastBlock().previous().text().toStdString();
      lastShown = box.viewport()->rect().contains(
          box.cursorRect(QTextCursor(box.document()->lastBlock().previous())).center());
      makeArgs = driver.lastCommand().argv;
    }
    // The same without a log to show it in.
    {
      clean();
      NullSink sink;
      Context ctx(sink);
      vide::BuildDriver driver(ctx);
      const auto start = Clock::now();
      driver.Build(vide::BuildType::build, nullptr, *compiler, subject, 0, vide::BuildOutputMode::normal,
                   vide::SingleFileCompileMode::normal);
      parserOnly.push_back(seconds(start));
    }
    // make alone, with the driver's own command line.
    {
      clean();
      const auto start = Clock::now();
      if (!RunDrained(makeArgs, dir)) {
        std::fprintf(stderr, "make failed\n");
        return 1;
      }
      make.push_back(seconds(start));
    }
  }
  const double m = Median(make), i = Median(ide), p = Median(parserOnly), g = Median(gaps), c = Median(cpuGaps);
  const double worstGap = *std::max_element(gaps.begin(), gaps.end());
  bool met = true;
  if (atOnce) {
    std::printf("make prints %zu lines (%.1f MB) at once; the log kept %ld lines (%lld earlier ones not kept), "
                "ends with: %s\n",
                outputLines, outputBytes / 1e6, shownLines, droppedLines, summary.c_str());
    std::printf("plain make %.2f s, the IDE %.2f s, driver and parser without the log %.2f s\n", m, i, p);
    std::printf("shown: %.2f s; goal <= 1.00 s: %s (%.2f)\n", i, i <= 1.0 ? "met" : "missed", i / 1.0);
    met = i <= 1.0;
  } else {
    std::printf("%d files, make -j%d: the log kept %ld lines (%lld earlier ones not kept); the IDE's summary: %s\n",
                files, jobs, shownLines, droppedLines, summary.c_str());
    std::printf("plain make %.2f s, the IDE %.2f s, driver and parser without the log %.2f s (%.2f)\n", m, i, p, p / m);
    std::printf("the IDE against plain make: %.2f; goal <= 1.50: %s (%.2f)\n", i / m, i / m <= 1.5 ? "met" : "missed",
                i / m);
    met = i / m <= 1.5;
  }
  std::printf("longest GUI gap: the GUI thread's own work between two turns %.1f ms; on the wall clock %.1f ms "
              "(medians of the rounds; worst on the wall %.1f ms, load average now %.1f)\n",
              c, g, worstGap, LoadAverage());
  if (atOnce) {
    std::printf("GUI gap goal <= 16 ms (wall clock): %s (%.2f)\n", g <= 16 ? "met" : "missed", g / 16);
    met = met && g <= 16;
  }
  std::printf("the log follows its end: %s, its last line in view: %s; peak memory %ld MB\n", following ? "yes" : "no",
              lastShown ? "yes" : "no", PeakMegabytes());
  met = met && following && lastShown;
  std::error_code ec;
  fs::remove_all(dir, ec);
  return met ? 0 : 3;
}
