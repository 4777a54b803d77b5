#!/usr/bin/env bash
# Builds the Debian package of Circuiteer: installs what is missing, builds the "package" preset
# (optimised, installed under /usr, with Debian's build flags) and makes
# build/package/circuiteer_<version>_<arch>.deb with CPack, then prints its path.
#   scripts/package.sh           build the package
#   scripts/package.sh --check   build it, then check it (tests/scripts/package-check.sh)
# Install it with `sudo apt install ./build/package/circuiteer_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/package.sh [--check]"; }
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  -h | --help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
[[ $# -le 1 ]] || { usage >&2; exit 2; }

scripts/install-deps.sh
scripts/install-deps.sh --package

# The same sources give the same package: the man pages are dated by the last commit, not by
# the day they are built (help2man and gzip -n follow SOURCE_DATE_EPOCH).
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

# Debian's flags for packages, with every hardening feature (fortified functions, stack
# protector, read-only relocations, immediate binding). Without -g: the programs are stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=$(dpkg-buildflags --get CPPFLAGS)" "$(dpkg-buildflags --get CXXFLAGS)
cxxflags=$(sed -E 's/(^| )-g( |$)/ /' <<<"$cxxflags")
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The package is in section games, so its preset puts the programs in /usr/games (Debian
# Policy 11.11).
cmake --preset package \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package

out=build/package
rm -f "$out"/circuiteer_*.deb
cpack --config "$out/CPackConfig.cmake" -B "$out" >/dev/null
debs=("$out"/circuiteer_*.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || { echo "CPack made no single circuiteer_*.deb in $out" >&2; exit 1; }
echo "${debs[0]}"

if [[ $check -eq 1 ]]; then
  tests/scripts/package-check.sh "${debs[0]}"
fi
