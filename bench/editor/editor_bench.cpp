#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>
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

void BM_ParseForCompletion(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  const std::string text = Source();
  vide::VxCodeParser parser(vide::compilerLibrary());
  std::unique_ptr<vide::ParseResult> result;
  for (auto _ : state) {
    result = parser.Parse(std::move(result), "big.vx", text);
    benchmark::DoNotOptimize(result.get());
  }
  parser.Release(std::move(result));
  state.counters["lines"] = 20000;
}
BENCHMARK(BM_ParseForCompletion)->Unit(benchmark::kMillisecond);

// From the key to the list shown: "." typed after an object in the last
// function, re-parse included.
void BM_ListShownAfterKey(benchmark::State& state) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  OpenedSource opened("big.vx", "void Last(Shape0 s)\n{\n   \n}\n");
  vide::CodeEditor& editor = opened.editor;
  const int line = editor.editBox->lines() - 3;
  for (auto _ : state) {
    state.PauseTiming();
    editor.editBox->GoToPosition(line, 3);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClicks(editor.editBox, "s.");
    if (!editor.memberListVisible) state.SkipWithError("no list");
    state.PauseTiming();
    editor.HideMemberList();
    QTest::keyClick(editor.editBox, Qt::Key_Backspace);
    QTest::keyClick(editor.editBox, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListShownAfterKey)->Unit(benchmark::kMillisecond);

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
// GUI thread, the editor's own handling of it included.
void KeyPresses(benchmark::State& state, const char* fileName) {
  if (!Load()) {
    state.SkipWithError("libvx.so did not load");
    return;
  }
  OpenedSource opened(fileName, "void Last(Shape0 s, Shape1 t)\n{\n   \n}\n");
  vide::CodeEditor& editor = opened.editor;
  const int line = editor.editBox->lines() - 3;
  const QString typed = "int a = s.Area0(2, t.x1);\nt.color1 = red;\nif (a > 3) a = Use0(s);\n";
  double longest = 0, total = 0;
  long keys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    editor.editBox->GoToPosition(line, 3);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    for (const QChar c : typed) {
      const auto start = std::chrono::steady_clock::now();
      if (c == '\n') QTest::keyClick(editor.editBox, Qt::Key_Return);
      else QTest::keyClicks(editor.editBox, QString(c));
      // Whatever the key queued for the event loop belongs to it too.
      QCoreApplication::processEvents();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longest = std::max(longest, ms);
      total += ms;
      ++keys;
      // An open list would take the next keys: the user closes it, untimed.
      state.PauseTiming();
      if (editor.memberListVisible) editor.HideMemberList();
      state.ResumeTiming();
    }
    state.PauseTiming();
    editor.editBox->undo();
    while (editor.editBox->isUndoAvailable() && editor.modifiedDocument()) editor.editBox->undo();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["longest_key_ms"] = longest;
  state.counters["mean_key_ms"] = keys ? total / static_cast<double>(keys) : 0;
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
void BM_KeyPressesInLargeFile(benchmark::State& state) { KeyPresses(state, "big.vx"); }
BENCHMARK(BM_KeyPressesInLargeFile)->Unit(benchmark::kMillisecond)->Iterations(5);
// The same text as a plain file: what the edit box itself costs per key.
void BM_KeyPressesInLargePlainFile(benchmark::State& state) { KeyPresses(state, "big.txt"); }
BENCHMARK(BM_KeyPressesInLargePlainFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
