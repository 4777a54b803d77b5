#!/usr/bin/env bash
# Installs what is missing, builds with the tests and runs every one of them: the debug build,
# then the whole suite again under the address and undefined-behaviour sanitizers, then each
# fuzz target for a few seconds over its seeds.
#   scripts/test.sh            all three
#   scripts/test.sh --quick    the debug build's tests only
# Further arguments go to ctest (e.g. -R Export).
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
if [[ "${1:-}" == "--quick" ]]; then quick=1; shift; fi
scripts/install-deps.sh

stage() { echo; echo "== $1 ($(date +%T))"; }
started=$(date +%s)

stage "debug build and tests"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev "$@"
[[ $quick -eq 1 ]] && exit 0

stage "the suite under the sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan "$@"

stage "fuzz smoke"
scripts/fuzz.sh --smoke

echo; echo "all tests passed in $(( $(date +%s) - started )) s"
