#!/usr/bin/env bash
# Kills `circuiteer-cli export` at random moments, many times, and checks after each kill
# that the next start leaves the game whole (kill-writers.sh with the export alone).
# Usage: kill-harness.sh CLI [TRIALS]
exec bash "$(dirname "$0")/kill-writers.sh" "$1" "${2:-200}" export
