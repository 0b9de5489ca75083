#!/usr/bin/env bash
# Scores the shipped dictionary on GSD test and fails when eojeol accuracy or morpheme
# F1 falls more than half a point below the figures recorded in dict/README.md (the
# line "CI figures: GSD test exact X F1 Y").
# Usage: scripts/check-accuracy.sh [BUILD_DIR] [DATA_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${2:-${PRAMEK_DATA:-../shared/data}}
gold="$data/corpora/gsd/ko-gsd-ud-test.conllu"
if [ ! -f "$gold" ]; then
  echo "check-accuracy: $gold not found" >&2
  exit 1
fi
line=$(grep -E '^CI figures: GSD test exact [0-9.]+ F1 [0-9.]+' dict/README.md | head -1 || true)
if [ -z "$line" ]; then
  echo "check-accuracy: no 'CI figures' line in dict/README.md" >&2
  exit 1
fi
want_exact=$(echo "$line" | awk '{print $6}')
want_f1=$(echo "$line" | awk '{print $8}')
report=$("$build/cli/pramek" eval --config "$build/dict/vekcfg.txt" "$gold")
echo "$report" | head -3
all=$(echo "$report" | grep -E '^all ')
got_exact=$(echo "$all" | sed -E 's/.* exact +([0-9.]+)%.*/\1/')
got_f1=$(echo "$all" | sed -E 's/.* F1 +([0-9.]+)%.*/\1/')
echo "GSD test: exact $got_exact% (recorded $want_exact%), morpheme F1 $got_f1% (recorded $want_f1%)"
awk -v ge="$got_exact" -v we="$want_exact" -v gf="$got_f1" -v wf="$want_f1" 'BEGIN {
  if (ge + 0.5 < we || gf + 0.5 < wf) { print "accuracy dropped more than half a point"; exit 1 }
}'
