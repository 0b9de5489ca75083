#!/usr/bin/env bash
# Checksums of the pramek command's output under many settings, over the benchmark input
# that throughput.sh makes; run it for two builds and compare the lists.
#
# Usage: bench/identity.sh PRAMEK CONFIG [MEGABYTES]
# Prints one line per setting: the SHA-256 of what it wrote, and the setting.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
pramek=$1
config=$2
megabytes=${3:-5}
data=${PRAMEK_DATA:-$root/../shared/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_input.py" "$data" "$work/input.txt" "$megabytes"

p() { "$pramek" --config "$config" "$@"; }
sum() { sha256sum | cut -c1-16; }
settings=(
  ""
  "--style 1" "--style 2" "--style 3" "--style 4" "--style 5" "--style 6"
  "--detail"
  "--dependency"
  "--set TAG_STYLE=1"
  "--set hangul_to_hanja=2"
  "--set hangul_to_hanja=1 --set CATE=1 --detail"
  "--set separate_compound=1 --set analyzeMore=3 --set analyzeMoreNNG=1"
  "--set preserve_spliter=1"
  "--set tagging=2"
  "--set hadaVerb=0 --set taggingRule=0"
)
for s in "${settings[@]}"; do
  # shellcheck disable=SC2086
  echo "$(p $s < "$work/input.txt" | sum)  stdin ${s:-(shipped settings)}"
done
for s in "" "--set file_out_origin=2" "--set ucs2le=1"; do
  cp "$work/input.txt" "$work/one.txt"
  # shellcheck disable=SC2086
  p $s analyze "$work/one.txt" > /dev/null 2>&1 || true
  echo "$(sum < "$work/one.txt.tag")  analyze FILE ${s}"
  rm -f "$work/one.txt.tag"
done
for j in 1 4; do
  echo "$(p analyze -j $j -o - "$work/input.txt" 2>/dev/null | sum)  analyze -j $j -o -"
done
# The folder driver: each .txt gets its .tag beside it; two copies, so the loop over files
# is run too. The listing it prints holds times, so only the results are summed.
mkdir "$work/folder"
cp "$work/input.txt" "$work/folder/a.txt"
cp "$work/input.txt" "$work/folder/b.txt"
p analyze "$work/folder" > /dev/null 2>&1 || true
echo "$(cat "$work/folder/a.txt.tag" "$work/folder/b.txt.tag" | sum)  analyze FOLDER (two copies)"
