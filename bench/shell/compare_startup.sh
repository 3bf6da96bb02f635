#!/usr/bin/env bash
# Start-up to the first window mapped, vardo-ide beside another Debian IDE,
# each on its own Xvfb display, median of N runs (default 10).
#   bash bench/shell/compare_startup.sh [BUILD_DIR] [N]
# The peer is geany when installed (apt-get install geany).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-out/release}
runs=${2:-10}
probe=$build/bench/shell/window_probe
ide=$build/app/vardo-ide
[ -x "$probe" ] && [ -x "$ide" ] || { echo "build $probe and $ide first" >&2; exit 1; }
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
# Opening a workspace saves it: the runs open a copy, never the checked-in example.
cp -r examples "$cfg/examples"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
measure() {  # name, command...
  local name=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    times+=("$(XDG_CONFIG_HOME=$cfg xvfb-run -a -s "-screen 0 1280x800x24" "$probe" "$@")")
  done
  printf '%-10s median %s ms over %s runs\n' "$name" "$(printf '%s\n' "${times[@]}" | median)" "$runs"
}

measure vardo-ide "$ide" "$cfg/examples/hello.vws"
if command -v geany >/dev/null; then
  measure geany geany --new-instance --no-session "$cfg/examples/hello.c"
else
  echo "geany is not installed: no peer to compare with (apt-get install geany)"
fi
