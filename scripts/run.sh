#!/usr/bin/env bash
# Builds the IDE and starts it on the example workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
if [ -x out/release/app/vardo-ide ]; then
  exec out/release/app/vardo-ide examples/hello.vws "$@"
else
  echo "vardo-ide is not built yet: the libraries and tests were built; the program comes with the shell." >&2
fi
