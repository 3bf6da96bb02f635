// A build that prints 500,000 warning lines, through the IDE's build log
// against plain make, in the same run. The build is real: make runs gcc on
// generated C files full of unused variables, and gcc prints the warnings.
// The IDE side is the build driver with the output parser writing into a
// LogBox shown as the output panel shows it (offscreen), the event loop
// turning between bursts as in the IDE; a third run writes the parser's
// lines into a sink that throws them away, to tell the log's share. make
// alone has its output drained through a pipe. Every run builds from clean,
// with the same make command and job count. Goal: the IDE at most 1.5
// times plain make.
//
//   bench_buildlog [files] [rounds] [jobs]      (250 files: about 525,000 lines)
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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildsystem/driver/driver.h"
#include "settings/compilerconfig.h"
#include "shell/buildpump.h"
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

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 250;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int jobs = argc > 3 ? std::atoi(argv[3]) : 4;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  char pattern[] = "/tmp/vardo-buildlog-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  fs::create_directories(dir + "/src");
  for (int i = 0; i < files; ++i) WriteNoisySource(dir + "/src/module" + std::to_string(i) + ".c");
  std::ofstream(dir + "/Makefile")
      << "SRCS := $(sort $(wildcard src/*.c))\n"
         "OBJS := $(SRCS:src/%.c=obj/%.o)\n"
         "all: $(OBJS)\n"
         "obj/%.o: src/%.c | obj\n"
         "\tgcc -Wall -Wextra -fno-diagnostics-show-caret -c $< -o $@\n"
         "obj:\n"
         "\tmkdir -p obj\n";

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

  std::vector<double> ide, parserOnly, make;
  long shownLines = 0;
  bool following = false;
  std::string summary;
  std::vector<std::string> makeArgs;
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
      const auto start = Clock::now();
      driver.Build(vide::BuildType::build, nullptr, *compiler, subject, 0, vide::BuildOutputMode::normal,
                   vide::SingleFileCompileMode::normal);
      box.FlushPending();
      QApplication::processEvents();
      ide.push_back(seconds(start));
      shownLines = box.document()->blockCount();
      following = box.verticalScrollBar()->value() == box.verticalScrollBar()->maximum();
      summary = box.document()->lastBlock().previous().text().toStdString();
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
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double m = Median(make), i = Median(ide), p = Median(parserOnly);
  std::printf("%d files, make -j%d: %ld log lines; the IDE's summary: %s\n", files, jobs, shownLines, summary.c_str());
  std::printf("plain make %.2f s, the IDE %.2f s (ratio %.2f, goal <= 1.50); driver and parser without the log %.2f s (%.2f)\n",
              m, i, i / m, p, p / m);
  std::printf("the log follows its end: %s; peak memory %.0f MB\n", following ? "yes" : "no", usage.ru_maxrss / 1024.0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return i / m <= 1.5 ? 0 : 3;
}
