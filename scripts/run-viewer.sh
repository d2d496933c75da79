#!/usr/bin/env bash
# Runs the freshly built BANDS.EXE in DOSBox, in a window.
set -euo pipefail
build=${1:-build}
exec "$(dirname "$0")/../tests/dosbox/run_dosbox.sh" --exe "$build/BANDS.EXE" --timeout 3600
