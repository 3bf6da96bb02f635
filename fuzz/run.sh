#!/usr/bin/env bash
# Runs libFuzzer targets of a VARDO_FUZZ build for a while each, in parallel.
#   fuzz/run.sh [-b BUILD_DIR] [-t SECONDS] [-j JOBS] [TARGET...]
# The seed corpus is copied into BUILD_DIR/fuzz-work/<target>/corpus, so what
# libFuzzer finds stays out of the committed corpus; crashes, leaks and
# timeouts land in BUILD_DIR/fuzz-work/<target>/artifacts/ and the log in
# BUILD_DIR/fuzz-work/<target>/log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/out/fuzz-libfuzzer
seconds=60
jobs=5
while getopts b:t:j: opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

run_one() {
  local t=$1 exe=$build/fuzz/$1_fuzz work=$build/fuzz-work/$1
  if [ ! -x "$exe" ]; then echo "$t: no program $exe (configure with -DVARDO_FUZZ=ON and build fuzz_all)"; return 1; fi
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$root/fuzz/corpus/$t/"* "$work/corpus/" 2>/dev/null || true
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    echo "$t: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs, corpus $(ls "$work/corpus" | wc -l)"
  else
    echo "$t: FOUND SOMETHING, see $work/log and $work/artifacts/"
    return 1
  fi
}

status=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
