// Parsing a 20,000-line Vx source for completion: the parse alone, the
// parse with the semantic passes, and the scope look-up at a position.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace {

// Form-like classes: default properties, instances with members and
// methods, data members, properties and methods with bodies.
std::string GenerateSource(int lines) {
  // This header adds three line breaks and a class adds 34, which fixes the size: for 20,000 lines
  // the loop stops after 589 classes, at 3 + 589 * 34 = 20,029.
  std::string s = "import \"vardo\"\n#define GAP 8\n\n";
  int n = 0;
  auto count = [&] { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); };
  while (true) {
    // The number keeps the class, its button and its counter distinct; the other members repeat
    // their names from class to class.
    std::string k = std::to_string(n++);
    s += "class Form" + k + " : Window\n{\n";
    s += "   caption = $\"Form " + k + "\";\n   clientSize = { 400, 300 };\n";
    s += "   Button ok" + k + "\n   {\n      this, caption = $\"OK\", position = { GAP, 260 }, size = { 80, 24 };\n\n";
    s += "      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n      {\n";
    s += "         Destroy(0);\n         return true;\n      }\n   };\n";
    s += "   int count" + k + ";\n   double ratio = 0.75;\n   char * name;\n";
    s += "   property int total\n   {\n      set { count" + k + " = value; }\n      get { return count" + k + "; }\n   }\n";
    s += "   int Compute(int a, int b)\n   {\n      int i, sum = 0;\n";
    s += "      for (i = 0; i < a; i++)\n      {\n         sum += i * b + (a << 2) - count" + k + ";\n";
    s += "         if (sum > 1000) break;\n      }\n      return sum ? sum : -1;\n   }\n}\n\n";
    // Tested only after a complete class, so the source never ends inside a body.
    if (count() >= lines) break;
  }
  return s;
}

// Built once and shared, because count() rescans the whole text for each class; the benchmarks
// fetch it before their loops.
const std::string& Source() {
  static const std::string source = GenerateSource(20000);
  return source;
}

void BM_ParseVx20000Lines(benchmark::State& state) {
  const std::string& source = Source();
  for (auto _ : state) {
    auto ast = vx::ParseSource(source);
    benchmark::DoNotOptimize(ast.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ParseVx20000Lines)->Unit(benchmark::kMillisecond);

void BM_ParseVxWithPasses20000Lines(benchmark::State& state) {
  const std::string& source = Source();
  for (auto _ : state) {
    // A fresh module and context per iteration keep symbols of one parse from reaching the next.
    // Their construction and destruction are timed too.
    vx::Module module;
    vx::Context global;
    vx::LibraryState& st = vx::State();
    st.privateModule = &module;
    st.globalContext = st.topContext = st.currentContext = &global;
    st.input = source;
    vx::ParseVx();
    std::unique_ptr<vx::AST> ast(vx::GetAST());
    // The unique_ptr now owns the tree, so the library state must drop its pointer before the tree
    // is deleted.
    vx::SetAST(nullptr);
    vx::RunPasses(ast.get(), &module);
    benchmark::DoNotOptimize(ast.get());
    // The state outlives this iteration while module and global are locals, so its pointers are
    // cleared before they dangle.
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
  }
}
BENCHMARK(BM_ParseVxWithPasses20000Lines)->Unit(benchmark::kMillisecond);

void BM_ScopeAtPosition(benchmark::State& state) {
  vx::Module module;
  vx::Context global;
  vx::LibraryState& st = vx::State();
  st.privateModule = &module;
  st.globalContext = st.topContext = st.currentContext = &global;
  // Parsing and passes run once, outside the loop; only the context search and the symbol listing
  // are timed.
  auto ast = vx::ParseSource(Source());
  vx::RunPasses(ast.get(), &module);
  int line = 0;
  for (auto _ : state) {
    vx::ClassSymbol* thisClass = nullptr;
    // The line runs from 100 to 19,099 and then starts again at 100, which stays inside the 20,029
    // generated lines and varies the class searched.
    vx::Context* ctx = vx::FindContextAt(ast.get(), 100 + (line++ % 19000), 10, &thisClass);
    benchmark::DoNotOptimize(vx::VisibleSymbols(ctx));
  }
  st.privateModule = nullptr;
  st.globalContext = st.topContext = st.currentContext = nullptr;
}
BENCHMARK(BM_ScopeAtPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
