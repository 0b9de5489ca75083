#!/usr/bin/env bash
# Rebuilds the default dictionary from the shared corpora and lexicons and stores it,
# compressed, as dict/pramek-dict.tar.zst (the build unpacks it into build/dict).
# Usage: scripts/ship-dict.sh [BUILD_DIR] [DATA_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${2:-${PRAMEK_DATA:-../shared/data}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/cli/pramek-dict" build --data "$data" --out "$work/data"
# The shipped configuration is dict/vekcfg.txt, beside the unpacked folder.
rm -f "$work/data/vekcfg.txt"
# A reproducible archive: fixed order, owner and time.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime='2026-01-01 00:00:00' \
    -C "$work/data" -cf "$work/dict.tar" .
zstd -q -19 --long=27 -T0 -f "$work/dict.tar" -o dict/pramek-dict.tar.zst
ls -l dict/pramek-dict.tar.zst
du -sh "$work/data"
