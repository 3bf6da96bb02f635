// Reading a child's output line by line must keep up with make and gcc.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "runtime/sys/atomicfile.h"
#include "runtime/sys/dualpipe.h"
#include "runtime/sys/dynamicstring.h"
#include "runtime/sys/file.h"

namespace {

// Whole lines are added until the size is reached, so the file ends with a complete line and may
// be slightly larger than asked. Without a temporary folder the returned path is empty.
std::string MakeInput(std::size_t bytes) {
  std::string folder = "/tmp/vardo-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return {};
  std::string path = folder + "/lines.txt";
  std::string line = "src/module/file.c:123:45: warning: unused variable 'x' [-Wunused-variable]\n";
  std::string text;
  while (text.size() < bytes) text += line;
  vardo::sys::AtomicWriteFile(path, text);
  return path;
}

void BM_DualPipeLines(benchmark::State& state) {
  // The library may call this function several times to choose an iteration count; the static
  // keeps the 32 MiB file from being written again.
  static const std::string input = MakeInput(32u << 20);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new child is started per iteration, so process start and exit are part of the measured
    // time.
    auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError, {"/bin/cat", input});
    std::string line;
    while (!p->Eof()) {
      if (p->GetLinePeek(line))
        bytes += line.size() + 1;
      else
        p->Peek(100);
    }
    p->GetExitCode();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DualPipeLines)->Unit(benchmark::kMillisecond);

void BM_DynamicStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    vardo::sys::DynamicString s;
    // One iteration is 10,000 appends to the same growing string, so the reported time includes
    // its regrowth.
    for (int i = 0; i < 10000; ++i) s.AppendFormat("$(OBJ)file%d.o: src/file%d.vx\n", i, i);
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_DynamicStringAppend)->Unit(benchmark::kMicrosecond);

}  // namespace
