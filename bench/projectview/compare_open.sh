#!/usr/bin/env bash
# Opening a large project, vardo-ide beside another Debian IDE with a project
# tree (Code::Blocks), in interleaved rounds on one Xvfb display, measured from
# outside each process by bench/shell/window_probe:
#   - start: process start to the first window mapped, no project;
#   - 10k / 50k: a project of 10,000 files in 500 folders (and 50,000 in
#     2,500): the first window mapped, the moment the process went quiet (the
#     project loaded and its tree filled), and its resident memory then.
# Prints medians, vardo-ide / peer ratios and 50k / 10k ratios (linearity).
#   bash bench/projectview/compare_open.sh [BUILD_DIR] [ROUNDS]
# Installs codeblocks and xdotool from Debian when they are missing (as root).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-out/release}
rounds=${2:-5}
probe=$build/bench/shell/window_probe
ide=$build/app/vardo-ide
[ -x "$probe" ] && [ -x "$ide" ] || { echo "build $probe and $ide first (cmake --preset release)" >&2; exit 1; }

missing=()
command -v codeblocks >/dev/null || missing+=(codeblocks)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v Xvfb >/dev/null || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "missing: ${missing[*]} (apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every run; it names its display on a pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$displayfd" display || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

echo "making the projects..."
python3 bench/projectview/make_project.py "$work/p10k" 10000 500 >/dev/null
python3 bench/projectview/make_project.py "$work/p50k" 50000 2500 >/dev/null

# The peer asks its first-run questions once (compiler detection, the saved
# layout); a warmed-up home folder is used for every measured run after that.
peer_home=$work/peer-home
mkdir -p "$peer_home"
HOME=$peer_home codeblocks --no-splash-screen >/dev/null 2>&1 &
peer_pid=$!
for _ in $(seq 60); do
  sleep 0.5
  kill -0 "$peer_pid" 2>/dev/null || break
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in
      *"Start here"*Code::Blocks*) xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key ctrl+q ;;
      *) xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Return ;;
    esac
  done
done
if kill -0 "$peer_pid" 2>/dev/null; then kill "$peer_pid"; wait "$peer_pid" 2>/dev/null || true; fi
[ -f "$peer_home/.config/codeblocks/default.conf" ] || echo "warning: the peer's first run did not save its settings" >&2

vardo_config=$work/vardo-config
mkdir -p "$vardo_config"
run() {  # case, tool: prints the probe's line
  local case=$1 tool=$2 args=()
  case $case in
    start) ;;
    10k) [ "$tool" = vardo ] && args=("$work/p10k/big.vws") || args=("$work/p10k/big.cbp") ;;
    50k) [ "$tool" = vardo ] && args=("$work/p50k/big.vws") || args=("$work/p50k/big.cbp") ;;
  esac
  if [ "$tool" = vardo ]; then
    XDG_CONFIG_HOME=$vardo_config "$probe" --settle "$ide" "${args[@]}"
  else
    HOME=$peer_home "$probe" --settle codeblocks --no-splash-screen "${args[@]}"
  fi
}

declare -A results
for round in $(seq "$rounds"); do
  for case in start 10k 50k; do
    for tool in vardo peer; do
      line=$(run "$case" "$tool") || line="- - - -"
      results[$case.$tool]+="$line"$'\n'
    done
  done
  echo "round $round of $rounds done"
done

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
column_of() { printf '%s' "${results[$1]}" | awk -v c="$2" 'NF == 4 && $c != "-" {print $c}' | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b}'; }
mb() { awk -v k="$1" 'BEGIN {if (k == "-") print "-"; else printf "%.0f", k / 1024}'; }

printf '\nmedians over %s rounds (vardo-ide | Code::Blocks | ratio)\n' "$rounds"
printf '%-6s %-26s %8s %10s %7s\n' case figure vardo-ide peer ratio
for case in start 10k 50k; do
  for figure in "first window mapped, ms:1" "quiet (tree filled), ms:2" "resident memory, MB:3"; do
    name=${figure%:*}; col=${figure##*:}
    v=$(column_of "$case.vardo" "$col"); p=$(column_of "$case.peer" "$col")
    if [ "$col" = 3 ]; then v=$(mb "$v"); p=$(mb "$p"); fi
    printf '%-6s %-26s %8s %10s %7s\n' "$case" "$name" "$v" "$p" "$(ratio "$v" "$p")"
  done
done
printf '\nlinearity, 50k / 10k (5.00 would be linear)\n'
for tool in vardo peer; do
  q10=$(column_of "10k.$tool" 2); q50=$(column_of "50k.$tool" 2)
  m0=$(column_of "start.$tool" 3); m10=$(column_of "10k.$tool" 3); m50=$(column_of "50k.$tool" 3)
  growth=$(awk -v a="$m50" -v b="$m10" -v z="$m0" 'BEGIN {if (a == "-" || b == "-" || z == "-" || b == z) print "-"; else printf "%.2f", (a - z) / (b - z)}')
  printf '%-6s time %s, memory above an empty start %s\n' "$tool" "$(ratio "$q50" "$q10")" "$growth"
done
