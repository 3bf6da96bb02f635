#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <cstdio>
#include <vector>
#include <string>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/vxparser.h"
#include "vx/compilerlibrary.h"

namespace {

// Classes with members and methods, then functions using them: 20,000 lines.
std::string Source() {
  std::string s = "enum Color { red, green, blue };\n";
  int lines = 1, n = 0;
  while (lines < 19990) {
    const std::string c = "Shape" + std::to_string(n);
    s += "class " + c + (n ? " : Shape" + std::to_string(n - 1) : std::string()) + "\n{\npublic:\n";
    s += "   int x" + std::to_string(n) + ", y" + std::to_string(n) + ";\n   Color color" + std::to_string(n) + ";\n";
    s += "   virtual void Draw" + std::to_string(n) + "(int depth);\n";
    s += "   int Area" + std::to_string(n) + "(int scale)\n   {\n      int a = x" + std::to_string(n) + " * scale;\n";
    s += "      if (a > 10) a = a - 1;\n      return a;\n   }\n};\n";
    s += "int Use" + std::to_string(n) + "(" + c + " s)\n{\n   s.color" + std::to_string(n) + " = red;\n";
    s += "   return s.Area" + std::to_string(n) + "(2);\n}\n";
    lines += 19;
    ++n;
  }
  return s;
}

bool Load() {
  static const bool ok = vide::compilerLibrary().Load(VX_STANDIN_PATH, {}, [](const std::string&) {});
  return ok;
}

// The generated source with `tail` after it, saved as `fileName` and open
// in a shown code editor.
struct OpenedSource {
  OpenedSource(const QString& fileName, const std::string& tail) {
    const QString path = dir.filePath(fileName);
    const std::string text = Source() + tail;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    editor.LoadFile(path.toStdString());
    editor.resize(800, 600);
    editor.show();
  }
  QTemporaryDir dir;
  vide::VxCodeParser parser{vide::compilerLibrary()};
  vide::CodeEditor editor{nullptr, &parser};
};

// The number of classes in the generated source: Shape0 is the root, each
// next one derives from the one before, the last is the deepest.
int ClassCount() {
  static const int count = [] {
    const std::string s = Source();
    int n = 0;
    for (std::size_t at = s.find("\nclass "); at != std::string::npos; at = s.find("\nclass ", at + 1)) ++n;
    return n;
  }();
  return count;
}

// The figures the run is judged by, printed after the table.
struct Goal {
  std::string what;
  double value = 0;
  double goal = 0;
};
std::vector<Goal>& Goals() {
  static std::vector<Goal> goals;
  return goals;
}
// Google Benchmark runs a function more than once to size it: the last run counts.
void Judge(const std::string& what, double value, double goal) {
  for (Goal& g : Goals())
    if (g.what == what) {
      g = {what, value, goal};
      return;
    }
  Goals().push_back({what, value, goal});
}

void BM_ParseForCompletion(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  const std::string text = Source();
  vide::VxCodeParser parser(vide::compilerLibrary());
  std::unique_ptr<vide::ParseResult> result;
  double total = 0;
  long count = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    result = parser.Parse(std::move(result), "big.vx", text);
    benchmark::DoNotOptimize(result.get());
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++count;
  }
  parser.Release(std::move(result));
  state.counters["lines"] = 20000;
  if (count) Judge("parse of the 20,000-line file for completion", total / static_cast<double>(count), 100);
}
BENCHMARK(BM_ParseForCompletion)->Unit(benchmark::kMillisecond);

// From the key to the list shown: "." typed after an object of class
// `shape` in the last function, re-parse included; the median is judged.
void ListShownAfterKey(benchmark::State& state, int shape, const char* judged) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  OpenedSource opened("big.vx", "void Last(Shape" + std::to_string(shape) + " s)\n{\n   \n}\n");
  vide::CodeEditor& editor = opened.editor;
  const int line = editor.editBox->lines() - 3;
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    editor.editBox->GoToPosition(line, 3);
    QTest::keyClicks(editor.editBox, "s");
    QCoreApplication::processEvents();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClicks(editor.editBox, ".");
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!editor.memberListVisible) state.SkipWithError("no list");
    state.PauseTiming();
    editor.HideMemberList();
    QTest::keyClick(editor.editBox, Qt::Key_Backspace);
    QTest::keyClick(editor.editBox, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  Judge(judged, times[times.size() / 2], 30);
}
void BM_ListShownAfterKeyRootClass(benchmark::State& state) {
  ListShownAfterKey(state, 0, "list shown after \".\", root class");
}
BENCHMARK(BM_ListShownAfterKeyRootClass)->Unit(benchmark::kMillisecond);
void BM_ListShownAfterKeyDeepestClass(benchmark::State& state) {
  ListShownAfterKey(state, ClassCount() - 1, "list shown after \".\", deepest class");
}
BENCHMARK(BM_ListShownAfterKeyDeepestClass)->Unit(benchmark::kMillisecond);

// Ctrl+Space with the parse up to date: finding the context and building,
// sorting and placing the list.
void BM_ListShownWithParseUpToDate(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  OpenedSource opened("big.vx", "void Last(Shape0 s)\n{\n   s.\n}\n");
  vide::CodeEditor& editor = opened.editor;
  editor.editBox->GoToPosition(editor.editBox->lines() - 3, 5);
  // The statement at the caret is read once; the list is what is measured.
  editor.codeModified = true;
  editor.EnsureUpToDateAtCaret();
  editor.codeModified = false;
  for (auto _ : state) {
    editor.ShowMemberList(false, 1);
    const bool shown = editor.memberListVisible;
    state.PauseTiming();
    editor.HideMemberList();
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("no list");
      break;
    }
  }
}
BENCHMARK(BM_ListShownWithParseUpToDate)->Unit(benchmark::kMillisecond);

// Every key of a few lines typed into the last function, one at a time:
// ordinary keys, the triggers of the list and the tip (".", "(", ",", "=")
// and line breaks. What counts is the longest time one key spends on the
// GUI thread, the editor's own handling of it included: per key the median
// of the runs (a pause of the machine is not the editor's), then the worst
// key. `first` and `second` are the classes of the function's two
// parameters. With `incremental` the list stays open while the member's
// name is typed, narrowing it a letter at a time, as a user types; without,
// the user closes it (untimed) and only the triggers open it.
void KeyPresses(benchmark::State& state, const char* fileName, int first, int second, bool incremental,
                const char* judged) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  OpenedSource opened(fileName, "void Last(Shape" + std::to_string(first) + " s, Shape" + std::to_string(second) +
                                    " t)\n{\n   \n}\n");
  vide::CodeEditor& editor = opened.editor;
  const int line = editor.editBox->lines() - 3;
  // Members of bases 250 levels up (or of the root): deep in the chain, and within the 256 bases the
  // compiler library follows.
  const QString a = QString::number(std::max(0, first - 250)), b = QString::number(std::max(0, second - 250));
  const QString typed = "int a = s.Area" + a + "(2, t.x" + b + ");\nt.color" + b + " = red;\nif (a > 3) a = Use0(s);\n";
  std::vector<std::vector<double>> perKey(static_cast<std::size_t>(typed.size()));
  double total = 0, longestSingle = 0;
  long keys = 0;
  bool sameText = true;
  for (auto _ : state) {
    state.PauseTiming();
    editor.editBox->GoToPosition(line, 3);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    for (qsizetype k = 0; k < typed.size(); ++k) {
      const QChar c = typed[k];
      const auto start = std::chrono::steady_clock::now();
      if (c == '\n') QTest::keyClick(editor.editBox, Qt::Key_Return);
      else QTest::keyClicks(editor.editBox, QString(c));
      // Whatever the key queued for the event loop belongs to it too.
      QCoreApplication::processEvents();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (qEnvironmentVariableIsSet("VARDO_BENCH_KEYS"))
        std::fprintf(stderr, "%s key %lld '%c' %.2f ms\n", judged, static_cast<long long>(k),
                     c == '\n' ? '|' : static_cast<char>(c.unicode()), ms);
      perKey[static_cast<std::size_t>(k)].push_back(ms);
      longestSingle = std::max(longestSingle, ms);
      total += ms;
      ++keys;
      if (!incremental) {
        state.PauseTiming();
        if (editor.memberListVisible) editor.HideMemberList();
        state.ResumeTiming();
      }
    }
    state.PauseTiming();
    // What was typed is in the text as typed, each new line indented as the one before: the
    // list took nothing wrong.
    if (!editor.editBox->text().contains(QString(typed).replace("\n", "\n   "))) {
      sameText = false;
      if (qEnvironmentVariableIsSet("VARDO_BENCH_KEYS"))
        std::fprintf(stderr, "%s typed as: %s\n", judged, qPrintable(editor.editBox->text().right(200)));
    }
    editor.HideMemberList();
    editor.editBox->undo();
    while (editor.editBox->isUndoAvailable() && editor.modifiedDocument()) editor.editBox->undo();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  if (!sameText) state.SkipWithError("the typed text did not arrive as typed");
  double worst = 0;
  for (std::vector<double>& runs : perKey) {
    if (runs.empty()) continue;
    std::sort(runs.begin(), runs.end());
    worst = std::max(worst, runs[runs.size() / 2]);
  }
  state.counters["worst_key_ms"] = worst;
  state.counters["longest_single_key_ms"] = longestSingle;
  state.counters["mean_key_ms"] = keys ? total / static_cast<double>(keys) : 0;
  if (judged && *judged) Judge(judged, sameText ? worst : std::numeric_limits<double>::infinity(), 16);
  // Typing paused: the whole text is parsed off the GUI thread and applied
  // on it. The longest turn of the event loop meanwhile is what a key
  // pressed then would wait for.
  double turn = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (editor.codeModified && std::chrono::steady_clock::now() < until) {
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    turn = std::max(turn, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state.counters["longest_turn_while_reparsing_ms"] = turn;
}

constexpr int runs = 5;
int Deepest() { return ClassCount() - 1; }

void BM_KeysRootClass(benchmark::State& state) { KeyPresses(state, "big.vx", 0, 1, false, "worst key, root class"); }
BENCHMARK(BM_KeysRootClass)->Unit(benchmark::kMillisecond)->Iterations(runs);
// On the deepest classes every member is found through a thousand bases.
void BM_KeysDeepestClass(benchmark::State& state) {
  KeyPresses(state, "big.vx", Deepest(), Deepest() - 1, false, "worst key, deepest class");
}
BENCHMARK(BM_KeysDeepestClass)->Unit(benchmark::kMillisecond)->Iterations(runs);
void BM_KeysRootClassIncremental(benchmark::State& state) {
  KeyPresses(state, "big.vx", 0, 1, true, "worst key, root class, list narrowed while typing");
}
BENCHMARK(BM_KeysRootClassIncremental)->Unit(benchmark::kMillisecond)->Iterations(runs);
void BM_KeysDeepestClassIncremental(benchmark::State& state) {
  KeyPresses(state, "big.vx", Deepest(), Deepest() - 1, true, "worst key, deepest class, list narrowed while typing");
}
BENCHMARK(BM_KeysDeepestClassIncremental)->Unit(benchmark::kMillisecond)->Iterations(runs);
// The same text as a plain file: what the edit box itself costs per key.
void BM_KeysPlainFile(benchmark::State& state) { KeyPresses(state, "big.txt", 0, 1, false, ""); }
BENCHMARK(BM_KeysPlainFile)->Unit(benchmark::kMillisecond)->Iterations(runs);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Each figure against its goal; a missed one fails the run.
  bool allMet = true;
  for (const Goal& g : Goals()) {
    const bool met = g.value <= g.goal;
    allMet = allMet && met;
    std::printf("%-58s %7.2f ms  goal <= %g ms  %s (%.2fx the goal)\n", g.what.c_str(), g.value, g.goal,
                met ? "met" : "missed", g.value / g.goal);
  }
  return allMet ? 0 : 1;
}
