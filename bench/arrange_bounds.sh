#!/usr/bin/env bash
# Times korvelarrange, with its peak memory, on the module whose samples
# take its look at their sound the longest: 64 unlooped noise samples of
# 65,536 frames, each played once at B-7 with a relative note of +35, so
# that the frames looked at span some 47,700 (make_bench_module noisy,
# 4.2 MB).
#   bash bench/arrange_bounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
build=$PWD/build/bench
work=$build/arrange_bounds
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$build/bench/make_bench_module" noisy noisy.xm

for edition in a b; do
  /usr/bin/time -f "%e %M" -o time.txt "$build/arranger/korvelarrange" noisy.xm -o "arranged_$edition.xm" --edition "$edition" >/dev/null
  read -r seconds kib < <(tail -n 1 time.txt)
  echo "edition $edition, 64 long noise samples ($(stat -c %s noisy.xm) bytes): $seconds s, $((kib / 1024)) MiB peak"
done
