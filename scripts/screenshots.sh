#!/usr/bin/env bash
# Pictures of the desktop window in its main states, made under a virtual X server with
# the shipped dictionary: build/screenshots/*.png.
# Usage: scripts/screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target gui_screenshots workbench_screenshots default_dict >/dev/null
rm -rf "$BUILD/screenshots"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/tests/gui_screenshots" "$BUILD/dict/vekcfg.txt" "$BUILD/screenshots"
# The correction workbench: a loaded file, marks, the editor, search and consistency.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/tests/workbench_screenshots" "$BUILD/dict/vekcfg.txt" "$BUILD/screenshots"
