#!/usr/bin/env bash
# Installs the build in BUILD (default build) into a scratch prefix, builds the examples
# against the installed package (CMake and pkg-config) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/examples" > /dev/null
out=$("$work/examples/analyze_text" "학교에 갔다.")
grep -qF "학교/NNG" <<<"$out" || { echo "analyze_text gave: $out"; exit 1; }
out=$("$work/examples/analyze_text_c" "학교에 갔다.")
grep -qF '"surface":"학교에"' <<<"$out" || { echo "analyze_text_c gave: $out"; exit 1; }
# pkg-config, against the shared library
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
  cc -o "$work/pc_example" examples/analyze_text.c \
  -DPRAMEK_DEFAULT_CONFIG="\"$work/prefix/share/pramek/vekcfg.txt\"" \
  $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs pramek)
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc_example" "학교에 갔다.")
grep -qF "학교/NNG" <<<"$out" || { echo "pkg-config example gave: $out"; exit 1; }
# The installed command finds the installed dictionary by itself.
out=$(env -u PRAMEK_CONFIG "$work/prefix/bin/pramek" "학교에 갔다.")
grep -qF "학교/NNG" <<<"$out" || { echo "installed pramek gave: $out"; exit 1; }
echo "installed package: 4 passed, 0 failed"
