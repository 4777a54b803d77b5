#!/usr/bin/env bash
# Installs what is missing, builds with the tests and runs every one of them under the address
# and undefined-behaviour sanitizers (the "asan" preset), then runs each fuzz target for a
# few seconds over its seeds, and builds the Debian package and checks it. This is what CI runs.
#   scripts/test.sh            the suite under the sanitizers, then the fuzz smoke
#   scripts/test.sh --plain    the suite in the plain debug build ("dev"), quicker to rebuild
# Further arguments go to ctest (e.g. -R Export).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=asan
if [[ "${1:-}" == "--plain" ]]; then preset=dev; shift; fi
scripts/install-deps.sh

stage() { echo; echo "== $1 ($(date +%T))"; }
started=$(date +%s)

stage "build and tests ($preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset "$preset" "$@"

if [[ "$preset" == asan && $# -eq 0 ]]; then
  stage "fuzz smoke"
  scripts/fuzz.sh --smoke
  stage "Debian package: build and check"
  scripts/package.sh --check
fi
echo; echo "all tests passed in $(( $(date +%s) - started )) s"
