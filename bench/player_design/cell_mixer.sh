#!/bin/sh
# Builds and measures the cell mixer: assembles cell_mixer.asm, builds
# cell_mixer_run, runs the loop for 3 s of T-states on each case and
# measures the recorded signal as signal_model.py measures a design.
#   sh bench/player_design/cell_mixer.sh [OUTPUT_DIRECTORY]
# (cell_mixer_gen.py > cell_mixer.asm writes the bodies again; it takes
# about three minutes.) Exits non-zero if a case's cells or levels are wrong.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
pasmo --bin "$here/cell_mixer.asm" "$out/cell_mixer.bin"
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror -o "$out/cell_mixer_run" "$here/cell_mixer_run.cpp" -lz80ex
status=0
for values in 4,0,0,0,0,0,0,0 5,0,0,0,0,0,0,0 7,0,0,0,0,0,0,0 11,0,0,0,0,0,0,0 24,0,0,0,0,0,0,0 \
        100,0,0,0,0,0,0,0 231,0,0,0,0,0,0,0 24,30,36,48,61,72,97,144 24,24,36,36,48,48,61,61; do
    echo "== $values"
    "$out/cell_mixer_run" "$out/cell_mixer.bin" "$values" "$out/edges_$values.txt" 3 || status=1
    /usr/bin/python3 "$here/signal_model.py" edges "$out/edges_$values.txt" "$values"
done
exit $status
