#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the IDE need (xdg-utils: the desktop's
# opener for folders, web pages and documents); only missing ones are fetched.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  libqscintilla2-qt6-dev nlohmann-json3-dev libassimp-dev libqt6opengl6-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  make gcc g++ gdb libc6-dbg valgrind ccache distcc ripgrep
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libqt6svg6 qt6-translations-l10n python3
  xdg-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: missing Debian packages and not root; run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
