#!/bin/sh
# Each value alone in a held row on the cell player: whether every cell's S
# is exact (so that the value plays at v x 137.5 T), for values FROM to TO.
#   sh bench/player_design/alone.sh OUTPUT_DIRECTORY [FROM TO]   (after cell_player.sh OUTPUT_DIRECTORY)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
from=${2:-1}
to=${3:-255}
cd "$here"
for v in $(seq "$from" "$to"); do
    printf '60000 0 %d 0 0 0 0 0 0 -1\n' "$v" > "$out/alone.rows"
    /usr/bin/python3 cell_player_tape.py "$out/alone.rows" "$out/alone_rows.asm" "$out/alone.sched"
    printf '\tinclude "%s"\n\tinclude "%s"\n' "$out/cell_player.asm" "$out/alone_rows.asm" > "$out/alone.asm"
    pasmo --bin "$out/alone.asm" "$out/alone.bin" "$out/alone.sym" > /dev/null
    printf '%d: ' "$v"
    "$out/cell_player_run" "$out/alone.bin" "$out/alone.sym" "$out/alone.sched" "$out/alone.edges" 1.7 | head -1 || true
done
