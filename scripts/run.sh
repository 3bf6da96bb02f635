#!/usr/bin/env bash
# Builds the IDE and starts it on a copy of the example workspace (the IDE saves its workspace
# as you work; the copy keeps the repository's examples unchanged).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
mkdir -p out/examples
[ -f out/examples/hello.vws ] || cp -r examples/. out/examples/
exec out/release/app/vardo-ide out/examples/hello.vws "$@"
