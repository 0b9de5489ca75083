#!/usr/bin/env bash
# End-to-end speed of the pramek command on one thread: characters per second over at
# least 5 MB of Korean text, start-up time, and peak memory.
#
# Usage: bench/throughput.sh [PRAMEK] [CONFIG] [MEGABYTES]
# The input is made from the sentences of the treebanks in ../shared/data (or
# $PRAMEK_DATA), repeated until it reaches the size asked for; the analysis cache is
# switched off so that repeated sentences cost as much as new ones. RUNS (default 5)
# timed runs of each kind follow one untimed warm-up; the figures are their medians,
# since a shared machine's speed wanders from run to run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
pramek=${1:-$root/build/cli/pramek}
config=${2:-$root/build/dict/vekcfg.txt}
megabytes=${3:-5}
data=${PRAMEK_DATA:-$root/../shared/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_input.py" "$data" "$work/input.txt" "$megabytes"
chars=$(python3 -c "import sys; print(len(open(sys.argv[1], encoding='utf-8').read()))" "$work/input.txt")
bytes=$(stat -c %s "$work/input.txt")

run() {  # prints wall seconds and peak KiB of one run
  /usr/bin/time -f '%e %M' -o "$work/time" "$pramek" --config "$config" --set cache=0 "$@" \
    < "$work/in" > /dev/null
  cat "$work/time"
}
: > "$work/empty"
runs=${RUNS:-5}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
cp "$work/empty" "$work/in"
run > /dev/null
for _ in $(seq "$runs"); do run; done > "$work/start"
cp "$work/input.txt" "$work/in"
run > /dev/null
for _ in $(seq "$runs"); do run; done > "$work/whole"
start_s=$(cut -d' ' -f1 "$work/start" | median)
wall_s=$(cut -d' ' -f1 "$work/whole" | median)
best_s=$(cut -d' ' -f1 "$work/whole" | sort -n | head -1)
peak_kb=$(cut -d' ' -f2 "$work/whole" | median)
awk -v c="$chars" -v b="$bytes" -v w="$wall_s" -v x="$best_s" -v s="$start_s" -v m="$peak_kb" -v n="$runs" 'BEGIN {
  printf "input            %d characters (%d bytes)\n", c, b
  printf "runs             %d of each, medians\n", n
  printf "start-up         %.2f s (empty input)\n", s
  printf "whole run        %.2f s (best %.2f s)\n", w, x
  printf "throughput       %.0f characters/s (start-up excluded; best run %.0f)\n", c / (w - s > 0 ? w - s : w), c / (x - s > 0 ? x - s : x)
  printf "peak memory      %.1f MiB\n", m / 1024
}'
