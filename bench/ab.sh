#!/usr/bin/env bash
# Side-by-side timing of two commands on a shared machine: runs A and B in turn
# (A B A B ...) after one warm-up of each, and prints each one's median wall time and
# the median of the pairwise ratios A/B, the figure that holds when the machine's speed
# drifts during the comparison.
# Usage: bench/ab.sh RUNS 'COMMAND A' 'COMMAND B'   (each command one shell string)
set -euo pipefail
runs=${1:?runs}; a=${2:?command A}; b=${3:?command B}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wall() { /usr/bin/time -f '%e' -o "$work/t" sh -c "$1" > /dev/null 2>&1; cat "$work/t"; }
wall "$a" > /dev/null; wall "$b" > /dev/null
for _ in $(seq "$runs"); do
  ta=$(wall "$a"); tb=$(wall "$b")
  echo "$ta $tb"
done > "$work/pairs"
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "A median wall: $(cut -d' ' -f1 "$work/pairs" | median) s"
echo "B median wall: $(cut -d' ' -f2 "$work/pairs" | median) s"
echo "A/B median of pairwise ratios: $(awk '$2 > 0 {printf "%.3f\n", $1 / $2}' "$work/pairs" | median)"
