#!/bin/sh
# Each value alone in a held row on the cell player: whether every cell's S
# is exact (so that the value plays at v x 137.5 T), for values FROM to TO
# in steps of STEP, and with MEASURE set, the signal's cleanliness as
# signal_model.py measures it.
#   sh bench/player_design/alone.sh OUTPUT_DIRECTORY [FROM TO [STEP]]   (after cell_player.sh OUTPUT_DIRECTORY)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
from=${2:-1}
to=${3:-255}
step=${4:-1}
cd "$here"
for v in $(seq "$from" "$step" "$to"); do
    printf '60000 0 %d 0 0 0 0 0 0 -1\n' "$v" > "$out/alone.rows"
    /usr/bin/python3 cell_player_tape.py "$out/alone.rows" "$out/alone_rows.asm" "$out/alone.sched"
    printf '\tinclude "%s"\n\tinclude "%s"\n' "$out/cell_player.asm" "$out/alone_rows.asm" > "$out/alone.asm"
    pasmo --bin "$out/alone.asm" "$out/alone.bin" "$out/alone.sym" > /dev/null
    printf '%d: ' "$v"
    if [ -n "${MEASURE:-}" ]; then
        "$out/cell_player_run" "$out/alone.bin" "$out/alone.sym" "$out/alone.sched" "$out/alone.edges" 3.2 | head -1 | cut -d';' -f3
        /usr/bin/python3 signal_model.py edges "$out/alone.edges" "0,$v,0,0,0,0,0,0"
    else
        "$out/cell_player_run" "$out/alone.bin" "$out/alone.sym" "$out/alone.sched" "$out/alone.edges" 1.7 | head -1 || true
    fi
done
