#!/usr/bin/env bash
# Runs the freshly built BANDS.EXE in DOSBox in a window on this display, as a user
# would: arrows or keypad 2/8 scroll, Esc ends the viewer and then DOSBox.
#   scripts/run-dosbox.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=${1:-build}
exe="$build/BANDS.EXE"
[[ -f "$exe" ]] || { echo "run-dosbox.sh: no $exe (build first: cmake --build $build --target bands_dos)" >&2; exit 2; }
[[ -n "${DISPLAY:-}" ]] || { echo "run-dosbox.sh: DOSBox needs a display (DISPLAY is not set)" >&2; exit 2; }
exec "$(dirname "$0")/../tests/dosbox/run_dosbox.sh" --exe "$exe" --window --timeout 86400
