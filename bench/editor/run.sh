#!/bin/sh
# Prints the editor's responsiveness figures on a 20,000-line Vx file:
# the full parse, the list shown after a typed ".", the list with the parse
# up to date, and the longest and mean time one key spends on the GUI thread.
# Builds the release preset's benchmark first (targets: parse < 100 ms,
# list < 30 ms after the key, no key over 16 ms).
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
[ -d out/release ] || cmake --preset release
cmake --build --preset release --target bench_editor vx -j"${JOBS:-4}"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ./out/release/bench/editor/bench_editor --benchmark_min_time=0.5 "$@" 2>&1 |
  grep -v 'OpenType support missing' | grep -E '^(BM_|Benchmark|---)'
