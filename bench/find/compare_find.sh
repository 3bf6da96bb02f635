#!/usr/bin/env bash
# Find in files against grep and ripgrep, in the same run, on a generated
# tree shaped like a real source tree (about 10,000 files, most under 20 KB):
# a literal ("memcpy"), the same ignoring case, and as a whole word. Each
# tool runs as a process writing into a pipe that is read and thrown away;
# rounds are interleaved and the medians compared. Goal: find in files at
# most ripgrep's time in all three.
#
#   bench/find/compare_find.sh [build folder] [rounds]
#
# The build folder holds bench/find/bench_find_cli (the release preset
# builds it: cmake --preset release && cmake --build --preset release
# --target bench_find_cli). ripgrep is installed from Debian when missing.
set -euo pipefail

build=${1:-out/release}
rounds=${2:-11}
cli=$build/bench/find/bench_find_cli
[[ -x $cli ]] || { echo "no $cli: build the bench_find_cli target first" >&2; exit 2; }

if ! command -v rg >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y -q ripgrep >/dev/null || { apt-get update -q >/dev/null && apt-get install -y -q ripgrep >/dev/null; }
  else
    echo "ripgrep (rg) is missing: apt-get install ripgrep" >&2
    exit 2
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-find-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/src
"$cli" --make-tree "$tree"

# Seconds one command takes, its standard output drained through a pipe
# (grep would stop at the first match if it saw /dev/null).
elapsed() {
  local start end
  start=$EPOCHREALTIME
  "$@" | cat >/dev/null
  end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Result lines each tool finds, to show that they agree.
count_ours() { "$cli" "$@" | grep -c '^   ' || true; }
count_tool() { "$@" | wc -l; }

printf '%-12s %9s %9s %9s %10s %10s   %s\n' search ours_ms grep_ms rg_ms ours/grep ours/rg "result lines (ours grep rg)"
status=0
for mode in literal ignore-case whole-word; do
  case $mode in
    literal) ours=("$cli" memcpy "$tree"); grep=(grep -rn memcpy "$tree"); rg=(rg -n memcpy "$tree") ;;
    ignore-case) ours=("$cli" -i memcpy "$tree"); grep=(grep -rni memcpy "$tree"); rg=(rg -n -i memcpy "$tree") ;;
    whole-word) ours=("$cli" -w memcpy "$tree"); grep=(grep -rnw memcpy "$tree"); rg=(rg -n -w memcpy "$tree") ;;
  esac
  # Warm the page cache and each program.
  "${ours[@]}" >/dev/null; "${grep[@]}" >/dev/null || true; "${rg[@]}" >/dev/null || true
  : >"$work/ours"; : >"$work/grep"; : >"$work/rg"
  for ((r = 0; r < rounds; r++)); do
    elapsed "${ours[@]}" >>"$work/ours"
    elapsed "${grep[@]}" >>"$work/grep"
    elapsed "${rg[@]}" >>"$work/rg"
  done
  o=$(median <"$work/ours"); g=$(median <"$work/grep"); f=$(median <"$work/rg")
  counts="$(count_ours "${ours[@]:1}") $(count_tool "${grep[@]}") $(count_tool "${rg[@]}")"
  awk -v m="$mode" -v o="$o" -v g="$g" -v f="$f" -v c="$counts" \
    'BEGIN { printf "%-12s %9.1f %9.1f %9.1f %10.2f %10.2f   %s\n", m, o * 1e3, g * 1e3, f * 1e3, o / g, o / f, c }'
  awk -v o="$o" -v f="$f" 'BEGIN { exit !(o <= f) }' || status=1
done
[[ $status -eq 0 ]] && echo "goal met: at most ripgrep's time in every search" || echo "goal missed in at least one search"
