// Start-up to the main window shown: the global instances, Init (settings,
// fonts and colours, compilers, recent lists, the Language menu, the command
// line) and the first exposure of the frame. Runs offscreen unless a display
// is given (QT_QPA_PLATFORM=xcb under Xvfb measures a real X server).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "shell/idemainframe.h"
#include "shell/ideapp.h"

namespace {

void StartUp(benchmark::State& state, QStringList arguments) {
  for (auto _ : state) {
    QTemporaryDir settings;  // a first start each time: the settings files are written too
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    const auto start = std::chrono::steady_clock::now();
    {
      vide::IDEApp app(arguments);
      if (!app.Init()) state.SkipWithError("Init failed");
      QWindow* window = app.mainFrame().windowHandle();
      QElapsedTimer guard;
      guard.start();
      while (window && !window->isExposed() && guard.elapsed() < 5000) QApplication::processEvents();
      QApplication::processEvents();  // the first paint
      const auto shown = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
      app.mainFrame().hide();
    }
    QApplication::processEvents();
  }
}

void BM_StartUpEmpty(benchmark::State& state) { StartUp(state, {"vardo-ide"}); }
void BM_StartUpExampleWorkspace(benchmark::State& state) {
  StartUp(state, {"vardo-ide", VARDO_SOURCE_ROOT "/examples/hello.vws"});
}

BENCHMARK(BM_StartUpEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartUpExampleWorkspace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qtApp(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
