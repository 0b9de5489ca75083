#!/bin/sh
# Scaling of pramek on one machine:
#  1. memory: one process against eight started at once on the same input; the
#     dictionaries live in named shared memory, so the eight should cost little more
#     than one. Memory is the proportional set size (shared pages divided among the
#     processes that map them), sampled from /proc while the processes run.
#  2. throughput of `analyze -j 1, 2, 4, 8` and all cores on the same input.
#
# usage: bench/scaling.sh PRAMEK CONFIG [INPUT]
# Without INPUT, one is made from the raw sentences of the GSD training treebank
# (../shared/data), repeated to about 5 MB. Needs /usr/bin/time.
set -eu

PRAMEK=${1:?usage: scaling.sh PRAMEK CONFIG [INPUT]}
CONFIG=${2:?usage: scaling.sh PRAMEK CONFIG [INPUT]}
INPUT=${3:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pramek-scaling.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

if [ -z "$INPUT" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  corpus="$here/../../shared/data/corpora/gsd/ko-gsd-ud-train.conllu"
  [ -r "$corpus" ] || { echo "scaling.sh: no input given and $corpus is not readable" >&2; exit 2; }
  sed -n 's/^# text = //p' "$corpus" > "$WORK/sentences.txt"
  INPUT="$WORK/input.txt"
  : > "$INPUT"
  while [ "$(wc -c < "$INPUT")" -lt 5000000 ]; do cat "$WORK/sentences.txt" >> "$INPUT"; done
fi
bytes=$(wc -c < "$INPUT")
lines=$(wc -l < "$INPUT")
echo "input: $INPUT, $bytes bytes, $lines lines"

# Sum of the Pss of the given pids, in kB (0 for those already gone).
pss_sum() {
  total=0
  for pid in "$@"; do
    v=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

# Starts N single-threaded processes at once and prints the peak of their summed Pss
# (kB) and the wall time (s) until the last one ends.
run_many() {
  n=$1
  pids=""
  start=$(date +%s.%N)
  i=0
  while [ "$i" -lt "$n" ]; do
    "$PRAMEK" --config "$CONFIG" analyze -j 1 --progress never -o - "$INPUT" > /dev/null &
    pids="$pids $!"
    i=$((i + 1))
  done
  peak=0
  while :; do
    alive=0
    for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" -eq 1 ] || break
    # shellcheck disable=SC2086
    s=$(pss_sum $pids)
    [ "$s" -gt "$peak" ] && peak=$s
    sleep 0.2
  done
  for pid in $pids; do wait "$pid" || { echo "scaling.sh: a pramek process failed" >&2; exit 1; }; done
  end=$(date +%s.%N)
  echo "$peak $(echo "$end - $start" | bc)"
}

# Warm-up: the first process creates the shared-memory dictionaries.
"$PRAMEK" --config "$CONFIG" analyze -j 1 --progress never -o - "$INPUT" > /dev/null

set -- $(run_many 1)
one_pss=$1 one_wall=$2
set -- $(run_many 8)
eight_pss=$1 eight_wall=$2
echo "memory (peak summed Pss): 1 process ${one_pss} kB, 8 processes ${eight_pss} kB" \
     "($(echo "scale=2; $eight_pss / $one_pss" | bc) x one)"
echo "wall time: 1 process ${one_wall} s, 8 processes at once ${eight_wall} s"

echo "threads  wall_s  max_rss_kB  lines/s  MB/s"
cores=$(nproc 2>/dev/null || echo 8)
counts="1 2 4 8"
[ "$cores" -gt 8 ] && counts="$counts $cores"
for j in $counts; do
  /usr/bin/time -f "%e %M" -o "$WORK/time" \
    "$PRAMEK" --config "$CONFIG" analyze -j "$j" --progress never -o - "$INPUT" > "$WORK/out.$j"
  set -- $(cat "$WORK/time")
  echo "$j $1 $2 $(echo "scale=0; $lines / $1" | bc) $(echo "scale=2; $bytes / 1000000 / $1" | bc)" |
    awk '{printf "%7s  %6s  %10s  %7s  %4s\n", $1, $2, $3, $4, $5}'
  # Each worker's engine keeps its own caches, and a cached analysis can differ from
  # a fresh one; the number of lines where -j N differs from -j 1 is shown.
  if [ "$j" -gt 1 ] && ! cmp -s "$WORK/out.1" "$WORK/out.$j"; then
    echo "  -j $j differs from -j 1 on $(diff "$WORK/out.1" "$WORK/out.$j" | grep -c '^<') output lines"
  fi
done
