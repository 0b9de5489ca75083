#!/usr/bin/env bash
# Prints the accuracy table of dict/README.md for a dictionary: the dev sets with
# tagging 1, the test sets with tagging 0, 1 and 2, each without and with the convention
# mapping. Rows are Markdown table rows.
# Usage: scripts/accuracy-table.sh [BUILD_DIR] [CONFIG] [DATA_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
config=${2:-$build/dict/vekcfg.txt}
data=${3:-${PRAMEK_DATA:-../shared/data}}
c=$data/corpora
kaist_docs() { sed "s#^#$c/kaist/#;s#\$#.conllu#" "$c/kaist/$1"; }

row() {  # name tagging mapping files...
  local name=$1 tagging=$2 mapping=$3
  shift 3
  local extra=()
  [ "$mapping" = yes ] && extra+=(--conventions)
  local all
  all=$("$build/cli/pramek" eval --config "$config" --set "tagging=$tagging" "${extra[@]}" "$@" |
        grep -E '^all ')
  echo "$all" | awk -v n="$name" -v t="$tagging" -v m="$mapping" \
    '{printf "| %s | %s | %s | %s | %s | %s | %s |\n", n, t, m, $3, $5, $7, $14}'
}

for mapping in no yes; do
  row "GSD dev" 1 $mapping "$c/gsd/ko-gsd-ud-dev.conllu"
  row "KAIST dev (9 docs)" 1 $mapping --format kaist $(kaist_docs ud-dev-docs.txt)
  row "KSL dev" 1 $mapping "$c/ksl/ko_ksl-ud-dev.conllu"
  for tagging in 0 1 2; do
    row "GSD test" $tagging $mapping "$c/gsd/ko-gsd-ud-test.conllu"
    row "KAIST test (8 docs)" $tagging $mapping --format kaist $(kaist_docs ud-test-docs.txt)
    row "KSL test" $tagging $mapping "$c/ksl/ko_ksl-ud-test.conllu"
  done
done
