#!/usr/bin/env bash
# Installs the Debian 12 packages Circuiteer needs to build, run and test, and nothing when
# they are all there already (so it is quick to run every time).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libxkbcommon-dev libgl-dev libxcb1-dev
  libcli11-dev nlohmann-json3-dev libarchive-dev libssl-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core help2man librsvg2-bin tidy
  clang libclang-rt-14-dev
)
# Screenshots and timings for the docs: `scripts/install-deps.sh --extras`.
if [[ "${1:-}" == "--extras" ]]; then
  packages+=(imagemagick x11-apps xdotool hyperfine chromium)
fi
# The performance table (bench/run.sh): timings, system calls, the plot, and bsdtar, which
# unpacks the archive `track add` is timed against (also the 7z fuzz seeds: fuzz/make_seeds.py).
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(hyperfine strace time unzip jq gnuplot-nox libarchive-tools)
fi
# The Debian package (scripts/package.sh): building, checking and trying it.
if [[ "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev fakeroot file lintian desktop-file-utils appstream)
fi
# The command line for Windows (cmake --preset windows) and running it under wine.
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  if [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Please run as root or install sudo: need ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
