#!/usr/bin/env bash
# Times xm2korvel converting the largest module against the I/O floor (a
# program that reads the module whole and writes a file of the song
# source's size in one write), interleaved, and prints the medians and
# their ratio for each edition.
#   bash bench/compare.sh [runs]
set -euo pipefail
runs=${1:-15}
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
build=build/bench
work=$build/compare
rm -rf "$work"
mkdir -p "$work"
"$build/bench/make_bench_module" "$work/largest.xm"

now() { date +%s%N; }

# Median of the numbers on standard input, in milliseconds with two decimals.
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1e6 }'; }

for edition in a b; do
  converter=$build/edition-$edition/xm2korvel
  "$converter" "$work/largest.xm" >/dev/null
  size=$(stat -c %s "$work/largest.asm")
  : >"$work/convert.times"
  : >"$work/floor.times"
  for ((i = 0; i < runs; i++)); do
    start=$(now); "$converter" "$work/largest.xm" >/dev/null; end=$(now)
    echo $((end - start)) >>"$work/convert.times"
    start=$(now); "$build/bench/io_floor" "$work/largest.xm" "$work/floor.asm" "$size"; end=$(now)
    echo $((end - start)) >>"$work/floor.times"
  done
  convert=$(median <"$work/convert.times")
  floor=$(median <"$work/floor.times")
  ratio=$(awk -v c="$convert" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
  echo "edition ${edition^^}: xm2korvel ${convert} ms, I/O floor ${floor} ms, ratio ${ratio} (median of $runs runs, module $(stat -c %s "$work/largest.xm") bytes, song source $size bytes)"
done
