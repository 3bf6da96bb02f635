#!/bin/sh
# Prints the editor's responsiveness figures on a 20,000-line Vx file whose
# classes each derive from the one before: the full parse, the list shown
# after a typed "." on the root class and on the deepest one, and the worst
# key on the GUI thread while typing on each (the triggers alone, and the
# list narrowed letter by letter), each against its goal (parse < 100 ms,
# list < 30 ms after the key, no key over 16 ms). Builds the release preset's
# benchmark first; fails when a goal is missed.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
[ -d out/release ] || cmake --preset release
cmake --build --preset release --target bench_editor vx -j"${JOBS:-4}"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ./out/release/bench/editor/bench_editor --benchmark_min_time=0.5 "$@" \
  >"$out" 2>&1 || status=$?
grep -v 'OpenType support missing' "$out" | grep -E '^(BM_|Benchmark|---)|goal' || true
exit $status
