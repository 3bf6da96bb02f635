#!/usr/bin/env bash
# A no-op build of 10,000 C files in 500 folders, each folder with a header
# its sources include, side by side in one run: make on the makefile the IDE
# generates for the project (which reads the header lists the compiler wrote
# beside the objects), and ninja on an equivalent build.ninja (the same
# compile and link commands, tracking the same headers through its deps
# log). Both trees are built once, then each dry run (make -n, ninja -n) and
# each real no-op build is timed in interleaved rounds; medians and ratios
# are printed (goal: make no slower than ninja). Both then see one header
# changed and must rebuild the same objects.
#   bash bench/buildsystem/noop_build.sh [BUILD_DIR] [ROUNDS] [FOLDERS] [FILES_PER_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-out/release}
rounds=${2:-9}
folders=${3:-500}
perFolder=${4:-20}
writer=$build/bench/buildsystem/generator/bench_write_makefile
[ -x "$writer" ] || { echo "build $writer first (cmake --build --preset release --target bench_write_makefile)" >&2; exit 1; }
command -v ninja >/dev/null || { echo "ninja is not installed" >&2; exit 1; }
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

work=$(mktemp -d /tmp/vardo-noop-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
proj=$work/big

# ---- the tree and the project file
files=""
for ((d = 0; d < folders; ++d)); do
  dir=$proj/src/part$d
  mkdir -p "$dir"
  list=""
  printf '#define PART%d_SCALE %d\n' "$d" "$d" > "$dir/part$d.h"
  for ((i = 0; i < perFolder; ++i)); do
    printf '#include "part%d.h"\nint f%d_%d(int x) { return x * %d + PART%d_SCALE; }\n' "$d" "$d" "$i" "$i" "$d" > "$dir/f${d}_$i.c"
    list+="${list:+, }\"f${d}_$i.c\""
  done
  files+="${files:+,
}    { \"folder\": \"part$d\", \"files\": [ $list ] }"
done
printf 'int main(void) { return 0; }\n' > "$proj/main.c"
cat > "$proj/big.vpj" <<EOF
{ "version": 0.2, "moduleName": "big",
  "options": { "targetFileName": "big" },
  "configurations": [ { "name": "Release", "options": { "optimization": "speed" } } ],
  "files": [ "main.c", { "folder": "src", "files": [
$files
  ] } ] }
EOF
makefile=$("$writer" "$proj/big.vpj" Release)
make_cmd=(make CF_DIR=.configs/ COMPILER=default -C "$proj" -f "$makefile")

# ---- the equivalent build.ninja: one compile per source, one link through a file list
{
  echo "rule cc"
  echo "  command = gcc -fmessage-length=0 -O2 -fPIC -MMD -MF \$out.d -c \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "rule link"
  echo "  command = gcc @\$out.rsp -o \$out"
  echo "  rspfile = \$out.rsp"
  echo "  rspfile_content = \$in"
  objects="ninja-obj/main.o"
  echo "build ninja-obj/main.o: cc main.c"
  for ((d = 0; d < folders; ++d)); do
    for ((i = 0; i < perFolder; ++i)); do
      echo "build ninja-obj/f${d}_$i.o: cc src/part$d/f${d}_$i.c"
      objects+=" ninja-obj/f${d}_$i.o"
    done
  done
  echo "build ninja-obj/big: link $objects"
  echo "default ninja-obj/big"
} > "$proj/build.ninja"
ninja_cmd=(ninja -C "$proj")

echo "building $((folders * perFolder + 1)) files with make and with ninja ($jobs jobs)..."
"${make_cmd[@]}" -j"$jobs" >/dev/null
"${ninja_cmd[@]}" -j"$jobs" >/dev/null
[ -x "$proj/obj/release.linux/big" ] && [ -x "$proj/ninja-obj/big" ] || { echo "a build failed" >&2; exit 1; }

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
declare -A times
run() {  # key, command...
  local key=$1; shift
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  times[$key]+="$(ms "$t0" "$t1") "
}
for ((r = 0; r < rounds; ++r)); do
  # alternate who goes first, so neither always meets a warm cache
  if ((r % 2)); then
    run make_n "${make_cmd[@]}" -n; run ninja_n "${ninja_cmd[@]}" -n
    run make "${make_cmd[@]}"; run ninja "${ninja_cmd[@]}"
  else
    run ninja_n "${ninja_cmd[@]}" -n; run make_n "${make_cmd[@]}" -n
    run ninja "${ninja_cmd[@]}"; run make "${make_cmd[@]}"
  fi
done
med() { printf '%s\n' ${times[$1]} | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mn=$(med make_n); nn=$(med ninja_n); m=$(med make); n=$(med ninja)
printf 'no-op dry run   make -n %8s ms   ninja -n %8s ms   make/ninja %s\n' "$mn" "$nn" "$(ratio "$mn" "$nn")"
printf 'no-op build     make    %8s ms   ninja    %8s ms   make/ninja %s\n' "$m" "$n" "$(ratio "$m" "$n")"

# Both track the headers: one changed header rebuilds its folder's objects, in each.
touch "$proj/src/part7/part7.h"
made=$("${make_cmd[@]}" -j"$jobs" | grep -c -- ' -c ' || true)
ninjad=$("${ninja_cmd[@]}" -j"$jobs" | grep -c -- ' -c ' || true)
echo "after one header changed: make compiled $made files, ninja $ninjad (the folder holds $perFolder)"
[ "$made" -eq "$perFolder" ] && [ "$ninjad" -eq "$perFolder" ] || { echo "the header's objects were not rebuilt" >&2; exit 1; }
echo "(medians of $rounds interleaved rounds, $((folders * perFolder + 1)) C files in $folders folders)"
