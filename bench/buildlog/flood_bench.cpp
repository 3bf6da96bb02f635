// A program that prints 3,000,000 lines (about 180 MB) without pause, under
// Run and under Debug, in the whole IDE (offscreen): the peak memory the
// IDE reaches while it runs, and the longest time input waits for the GUI
// (a thread hands a byte to the event loop every millisecond, as a window
// system hands over input). The program is a real C program built by the
// IDE's own Build; Run starts it on its terminal, Debug under gdb.
// Goals: the GUI answers within 100 ms throughout, memory stays within a
// small multiple of the kept history (at most 400 MB over what the idle
// IDE held), and the Debug tab ends with the program's last line and says
// how many lines it did not keep. Each is printed with "met" or "missed";
// a missed goal makes the exit status 3.
//
//   bench_flood [lines]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/assembly.h"
#include "bench/buildlog/gapmeter.h"
#include "projectview/projectview.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/outputview.h"
#include "vx/compilerlibrary.h"

namespace {

using Clock = std::chrono::steady_clock;


long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return 0;
}
// Peak memory since the last reset (the kernel's high-water mark, reset by clear_refs).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
long PeakMegabytes() { return StatusKilobytes("VmHWM") / 1024; }
long NowMegabytes() { return StatusKilobytes("VmRSS") / 1024; }

bool WaitFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct Phase {
  double seconds = 0, gapMs = 0;
  long peakMb = 0, baseMb = 0;
  long long dropped = 0;
  std::string lastLine, firstLine;
  bool ended = false;
};

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 3000000;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir settings, work;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  setenv("VARDO_VX_LIBRARY", VARDO_VX_LIBRARY_PATH, 1);
  QApplication qtApp(argc, argv);
  vide::compilerLibrary().Load();

  const std::string dir = work.path().toStdString();
  std::ofstream(dir + "/flood.c") << "#include <stdio.h>\n#include <stdlib.h>\n"
                                     "int main(int argc, char** argv) {\n"
                                     "  long n = argc > 1 ? atol(argv[1]) : 0;\n"
                                     "  for (long i = 1; i <= n; ++i)\n"
                                     "    printf(\"line %ld of the flood, and some more text to read\\n\", i);\n"
                                     "  printf(\"the last line\\n\");\n"
                                     "  return 0;\n"
                                     "}\n";
  std::ofstream(dir + "/flood.vpj") << R"J({
  "version": 0.2,
  "moduleName": "flood",
  "options": { "targetType": "executable", "targetFileName": "flood", "targetDirectory": "obj/$(CONFIG)",
               "objectsDirectory": "obj/$(CONFIG)", "console": true },
  "configurations": [ { "name": "Debug", "options": { "debug": true, "optimization": "none" } } ],
  "files": [ "flood.c" ]
}
)J";
  std::ofstream(dir + "/flood.vws") << "{\n  format: \"Vardo IDE Workspace File\",\n  version: \"0.1\",\n  workspace: {\n"
                                       "    name: \"flood\",\n    activeCompiler: \"Default\",\n    bitDepth: 0,\n"
                                       "    addedProjects: [ { path: \"flood.vpj\", activeConfig: \"Debug\" } ],\n"
                                       "    openedFiles: [ ],\n    useValgrind: false,\n    vgLeakCheck: no,\n"
                                       "    vgTrackOrigins: false,\n    vgRedzoneSize: -1,\n"
                                       "    commandLineArgs: \"" + std::to_string(lines) + "\",\n  },\n}\n";

  auto ide = std::make_unique<vide::AssembledIDE>(QStringList{"vardo-ide", QString::fromStdString(dir + "/flood.vws")});
  if (!ide->Init()) {
    std::fprintf(stderr, "the IDE did not start\n");
    return 1;
  }
  vide::IDEWorkSpace& w = ide->app().ide();
  ide->app().mainFrame().show();
  auto view = [&] { return dynamic_cast<vide::ProjectView*>(w.projectView()); };
  auto building = [&] { return view() && view()->BuildInProgress() != vide::BuildState::none; };
  vide::LogBox* log = w.outputView->debugBox();

  // Built once, before anything is measured.
  w.projectBuildItem->trigger();  // runs once the item's signal has returned
  auto built = [&] {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); it != std::filesystem::end(it); ++it)
      if (it->path().filename() == "flood" && it->is_regular_file()) return true;
    return false;
  };
  if (!WaitFor([&] { return !building() && built(); }, 120)) {
    std::fprintf(stderr, "the build failed:\n%s\n", w.outputView->buildBox()->toPlainText().toStdString().c_str());
    return 1;
  }

  vardo::bench::GapMeter meter;
  auto measure = [&](QAction* command, const char* ending) {
    Phase p;
    WaitFor([] { return false; }, 1);  // what the build left settles
    log->Clear();  // the ending looked for is this phase's
    p.baseMb = NowMegabytes();
    ResetPeak();
    meter.Start();
    const auto start = Clock::now();
    command->trigger();
    // Ended: the program's end is written and the box has taken everything in.
    p.ended = WaitFor(
        [&] {
          if (log->queuedBytes() > 0) return false;
          const QTextBlock last = log->document()->lastBlock();
          return last.text().contains(ending) || last.previous().text().contains(ending);
        },
        600);
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    p.gapMs = meter.Stop().first;
    p.peakMb = PeakMegabytes();
    p.dropped = log->droppedLines();
    p.firstLine = log->document()->firstBlock().text().toStdString();
    for (QTextBlock b = log->document()->lastBlock(); b.isValid(); b = b.previous())
      if (b.text().startsWith("the last line")) {
        p.lastLine = b.text().toStdString();
        break;
      }
    return p;
  };
  const Phase run = measure(w.projectRunItem, "has exited normally");
  WaitFor([] { return false; }, 2);
  const Phase debug = measure(w.debugStartItem, "exited normally");

  bool met = true;
  std::printf("a program printing %ld lines (%.0f MB); the Debug tab keeps %d lines\n", lines + 1,
              (lines * 56.0 + 14) / 1e6, log->historyLines());
  for (const auto& [name, p] : {std::pair<const char*, const Phase&>{"Run", run}, {"Debug", debug}}) {
    const long grew = p.peakMb - p.baseMb;
    std::printf("%-5s %s in %.1f s: peak memory %ld MB (%ld MB over the %ld MB before), longest GUI gap %.0f ms; "
                "first line \"%s\", last line shown: %s\n",
                name, p.ended ? "ended" : "DID NOT END", p.seconds, p.peakMb, grew, p.baseMb, p.gapMs,
                p.firstLine.c_str(), p.lastLine.empty() ? "no" : "yes");
    std::printf("%-5s GUI gap goal <= 100 ms: %s (%.2f); memory goal <= 400 MB more: %s (%.2f)\n", name,
                p.gapMs <= 100 ? "met" : "missed", p.gapMs / 100, grew <= 400 ? "met" : "missed", grew / 400.0);
    met = met && p.ended && p.gapMs <= 100 && grew <= 400 && !p.lastLine.empty() && p.dropped > 0;
  }
  ide.reset();
  return met ? 0 : 3;
}
