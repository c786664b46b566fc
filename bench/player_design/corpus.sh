#!/bin/sh
# The corpus's songs (converted by xm2korvel) on the cell player: each song
# laid out by cell_player_tape.py, its tape rows' size, and a run of
# SECONDS checked against its schedule and, edge for edge, against the
# model; with XM2KORVEL_B, edition B's conversion too (the two editions
# convert a module to different songs).
#   sh bench/player_design/corpus.sh OUTPUT_DIRECTORY XM2KORVEL CORPUS [SECONDS [XM2KORVEL_B]]   (after cell_player.sh OUTPUT_DIRECTORY)
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$1
seconds=${4:-10}
cd "$here"
for xm in "$3"/*.xm; do
    name=$(basename "$xm" .xm)
    cp "$xm" "$out/$name.xm"
    (cd "$out" && "$2" "$name.xm" > /dev/null 2>&1) || { echo "$name: refused by the converter"; continue; }
    /usr/bin/python3 cell_player_tape.py "$out/$name.asm" "$out/${name}_rows.asm" "$out/$name.sched" || continue
    printf '\tinclude "%s"\n\tinclude "%s"\nsong_end:\n' "$out/cell_player.asm" "$out/${name}_rows.asm" > "$out/${name}_cp.asm"
    pasmo --bin "$out/${name}_cp.asm" "$out/$name.bin" "$out/$name.sym" > /dev/null || continue
    rows=$(awk '$1=="rows" {print $3}' "$out/$name.sym"); end=$(awk '$1=="song_end" {print $3}' "$out/$name.sym")
    printf '%s: %d bytes of rows; ' "$name" $((0x${end%H} - 0x${rows%H}))
    "$out/cell_player_run" "$out/$name.bin" "$out/$name.sym" "$out/$name.sched" "$out/$name.edges" "$seconds" | head -1
    "$out/cell_player_model" "$out/$name.bin" "$out/$name.sym" "$seconds" "$out/$name.edges" | tail -1
    [ $# -gt 4 ] || continue
    mkdir -p "$out/b"
    cp "$xm" "$out/b/$name.xm"
    (cd "$out/b" && "$5" "$name.xm" > /dev/null 2>&1) || { echo "$name: edition B refused"; continue; }
    /usr/bin/python3 cell_player_tape.py "$out/b/$name.asm" "$out/b/${name}_rows.asm" "$out/b/$name.sched" b || continue
    printf '\tinclude "%s"\n\tinclude "%s"\nsong_end:\n' "$out/cell_player.asm" "$out/b/${name}_rows.asm" > "$out/b/${name}_cp.asm"
    pasmo --bin "$out/b/${name}_cp.asm" "$out/b/$name.bin" "$out/b/$name.sym" > /dev/null || continue
    printf 'edition B: %d bytes of rows; ' $((0x$(awk '$1=="song_end" {print $3}' "$out/b/$name.sym" | tr -d H) - 0x$(awk '$1=="rows" {print $3}' "$out/b/$name.sym" | tr -d H)))
    "$out/cell_player_run" "$out/b/$name.bin" "$out/b/$name.sym" "$out/b/$name.sched" "$out/b/$name.edges" "$seconds" | head -1
    "$out/cell_player_model" "$out/b/$name.bin" "$out/b/$name.sym" "$seconds" "$out/b/$name.edges" | tail -1
done
