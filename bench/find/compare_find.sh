#!/usr/bin/env bash
# Find in files against grep and ripgrep, in the same run, on four trees:
#   generated  a generated tree shaped like a real source tree (about 10,000 files, most under 20 KB)
#   include    a copy of /usr/include
#   mixed      about 101 MB: four 17 MB files (headers joined) among small ones from the same copy
#   many       the /usr/include copy ten times over (about 100,000 files, hard links)
# and three searches in each: a literal ("memcpy"), the same ignoring case,
# and as a whole word. Each tool runs as a process writing into a pipe that
# is read and thrown away; rounds are interleaved and the medians compared.
# The three tools must find the same file:line set, or the script fails.
# Goal: find in files at most ripgrep's time in every search.
#
#   bench/find/compare_find.sh [build folder] [rounds] [tree ...]
#
# The build folder holds bench/find/bench_find_cli (the release preset
# builds it: cmake --preset release && cmake --build --preset release
# --target bench_find_cli). ripgrep comes from Debian (scripts/deps.sh).
# Linked files and folders are left out of the copies: grep -r and ripgrep
# pass over them, while find in files searches a linked file.
set -euo pipefail

build=${1:-out/release}
rounds=${2:-11}
shift $(($# < 2 ? $# : 2))
trees=("$@")
[[ ${#trees[@]} -gt 0 ]] || trees=(generated include mixed many)
cli=$build/bench/find/bench_find_cli
[[ -x $cli ]] || { echo "no $cli: build the bench_find_cli target first" >&2; exit 2; }
command -v rg >/dev/null || { echo "ripgrep (rg) is missing: run scripts/deps.sh as root" >&2; exit 2; }
[[ -d /usr/include ]] || { echo "no /usr/include to copy" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-find-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

make_include() {
  [[ -d $work/include ]] && return
  cp -r /usr/include "$work/include"
  find "$work/include" -type l -delete
}

make_tree() {
  local tree=$work/$1
  case $1 in
    generated) "$cli" --make-tree "$tree" >/dev/null ;;
    include) make_include ;;
    mixed)
      make_include
      mkdir -p "$tree"
      (cd "$work/include" && find . -type f | LC_ALL=C sort) >"$work/list"
      # Small files in walk order up to 33 MB.
      (cd "$work/include" && xargs -d '\n' stat -c '%s %n' <"$work/list" |
        awk '{ t += $1 } t <= 33e6 { sub(/^[0-9]+ /, ""); print }') >"$work/small"
      tar -C "$work/include" -cf - -T "$work/small" | tar -C "$tree" -xf -
      # Four large files of real text, put at four places along the walk.
      local places=() k
      mapfile -t places < <(cd "$tree" && find . -mindepth 1 -type d | LC_ALL=C sort | awk 'NR % 40 == 1' | head -4)
      (cd "$work/include" && xargs -d '\n' cat <"$work/list") >"$work/joined"
      for k in 0 1 2 3; do
        dd if="$work/joined" of="$tree/${places[k]}/large$k.txt" iflag=skip_bytes,count_bytes skip=$((k * 17000000)) \
          count=17000000 bs=1M status=none
        echo >>"$tree/${places[k]}/large$k.txt"
      done
      rm -f "$work/joined"
      ;;
    many)
      make_include
      mkdir -p "$tree"
      for k in 0 1 2 3 4 5 6 7 8 9; do cp -al "$work/include" "$tree/copy$k"; done
      ;;
  esac
  sync  # no write-back of the new tree while it is searched
  echo "$1: $(find "$tree" -type f | wc -l) files, $(du -sm --apparent-size "$tree" | cut -f1) MB"
}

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

# The sorted "file:line" set of each tool's result lines, paths relative to the tree.
hits_ours() { "$@" | perl -ne 'print "$1:$2\n" if /^   (.*):(\d+):\d+ *> /' | LC_ALL=C sort; }
hits_tool() {
  local tree=$1
  shift
  "$@" | TREE="$tree/" perl -ne 'BEGIN { $t = $ENV{TREE} } print "$1:$2\n" if /^\Q$t\E(.*?)\0(\d+):/' | LC_ALL=C sort
}

status=0
printf '%-10s %-12s %9s %9s %9s %10s %10s %8s   %s\n' tree search ours_ms grep_ms rg_ms ours/grep ours/rg hits goal
for name in "${trees[@]}"; do
  make_tree "$name"
  tree=$work/$name
  for mode in literal ignore-case whole-word; do
    case $mode in
      literal) flag=() ;;
      ignore-case) flag=(-i) ;;
      whole-word) flag=(-w) ;;
    esac
    ours=("$cli" "${flag[@]}" memcpy "$tree")
    grep=(env LC_ALL=C grep -rnZ "${flag[@]}" memcpy "$tree")
    rg=(rg -n --null "${flag[@]}" memcpy "$tree")
    hits_ours "${ours[@]}" >"$work/hits.ours"
    hits_tool "$tree" "${grep[@]}" >"$work/hits.grep" || true
    hits_tool "$tree" "${rg[@]}" >"$work/hits.rg" || true
    same=yes
    cmp -s "$work/hits.ours" "$work/hits.grep" && cmp -s "$work/hits.ours" "$work/hits.rg" || same=no
    if [[ $same == no ]]; then
      echo "$name $mode: the result sets differ (ours $(wc -l <"$work/hits.ours"), grep $(wc -l <"$work/hits.grep"), rg $(wc -l <"$work/hits.rg"))" >&2
      diff "$work/hits.ours" "$work/hits.rg" | head -5 >&2 || true
      diff "$work/hits.ours" "$work/hits.grep" | head -5 >&2 || true
      status=1
    fi
    : >"$work/ours"; : >"$work/grep"; : >"$work/rg"
    # Each round runs the three in another order, so that none is always first.
    for ((r = 0; r < rounds; r++)); do
      for k in 0 1 2; do
        case $(((r + k) % 3)) in
          0) elapsed "${ours[@]}" >>"$work/ours" ;;
          1) elapsed "${grep[@]}" >>"$work/grep" ;;
          2) elapsed "${rg[@]}" >>"$work/rg" ;;
        esac
      done
    done
    o=$(median <"$work/ours"); g=$(median <"$work/grep"); f=$(median <"$work/rg")
    awk -v t="$name" -v m="$mode" -v o="$o" -v g="$g" -v f="$f" -v h="$(wc -l <"$work/hits.ours")" \
      'BEGIN { printf "%-10s %-12s %9.1f %9.1f %9.1f %10.2f %10.2f %8d   <= 1.00x rg: %s (%.2f)\n", t, m, o * 1e3, g * 1e3, f * 1e3, o / g, o / f, h, o <= f ? "met" : "missed", o / f }'
    awk -v o="$o" -v f="$f" 'BEGIN { exit !(o <= f) }' || status=1
  done
  [[ $name == include ]] || rm -rf "$tree"
done
if [[ $status -eq 0 ]]; then
  echo "goal met: the same results as grep and ripgrep, at most ripgrep's time in every search"
else
  echo "goal missed: a result set differs or a search took longer than ripgrep"
fi
exit $status
