#!/usr/bin/env bash
# Times whole processes, interleaved, and prints the medians and their
# ratio: for each edition, xm2korvel converting the largest module against
# the I/O floor (a program that reads the module whole and replaces a file of
# the song source's size as xm2korvel replaces its output), and xm2korvel converting a typical
# module against an empty C++ program; korvelplay's report alone on the
# largest module against converting it; and korvelplay writing the playing
# tape of the largest module a tape holds against its report alone.
#   bash bench/compare.sh [runs]
set -euo pipefail
runs=${1:-15}
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
build=$PWD/build/bench
work=$build/compare
rm -rf "$work"
mkdir -p "$work"
"$build/bench/make_bench_module" "$work/largest.xm"
"$build/bench/make_bench_module" typical "$work/typical.xm"
"$build/bench/make_bench_module" fitting "$work/fitting.xm"
cd "$work"

now() { date +%s%N; }

# Median of the numbers on standard input, in milliseconds with two decimals.
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1e6 }'; }

# compare label "command A" "command B": runs A and B in turn, runs times.
compare() {
  local label=$1 a=$2 b=$3 start end
  : >a.times
  : >b.times
  for ((i = 0; i < runs; i++)); do
    start=$(now); $a >/dev/null; end=$(now); echo $((end - start)) >>a.times
    start=$(now); $b >/dev/null; end=$(now); echo $((end - start)) >>b.times
  done
  local ta tb
  ta=$(median <a.times)
  tb=$(median <b.times)
  echo "$label: ${ta} ms against ${tb} ms, ratio $(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.2f", a / b }') (median of $runs runs)"
}

for edition in a b; do
  converter=$build/edition-$edition/xm2korvel
  "$converter" largest.xm >/dev/null
  size=$(stat -c %s largest.asm)
  compare "edition ${edition^^}, largest module ($(stat -c %s largest.xm) bytes, song source $size bytes) against the I/O floor" \
    "$converter largest.xm" "$build/bench/io_floor largest.xm floor.asm $size"
  compare "edition ${edition^^}, typical module ($(stat -c %s typical.xm) bytes) against an empty C++ program" \
    "$converter typical.xm" "$build/bench/empty_program"
  if [ -x "$build/preview/korvelplay" ]; then
    compare "edition ${edition^^}, korvelplay's report alone on the largest module against converting it" \
      "$build/preview/korvelplay largest.xm --edition $edition --no-audio" "$converter largest.xm"
    compare "edition ${edition^^}, korvelplay's playing tape of the largest module that fits against its report alone" \
      "$build/preview/korvelplay fitting.xm --edition $edition --no-audio --tap fitting.tap" \
      "$build/preview/korvelplay fitting.xm --edition $edition --no-audio"
  fi
done
