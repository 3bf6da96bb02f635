#!/usr/bin/env bash
# Builds the IDE and starts it on what it is given (a workspace, a project,
# documents, the IDE's own switches), or on a copy of the example workspace
# without arguments (the IDE saves its workspace as you work; the copy keeps
# the repository's examples unchanged).
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
ide="$root/out/release/app/vardo-ide"
if [ $# -eq 0 ]; then
  mkdir -p out/examples
  [ -f out/examples/hello.vws ] || cp -r examples/. out/examples/
  exec "$ide" out/examples/hello.vws
fi
# The paths given are the caller's: the IDE starts where the caller is.
cd "$here"
exec "$ide" "$@"
