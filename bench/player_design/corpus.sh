#!/bin/sh
# The corpus's songs (converted by xm2korvel) on the cell player: each song
# laid out by cell_player_tape.py (in play order, or by patterns where that
# does not fit, the rows going on below the player where they pass 65535),
# its tape rows' size, and a run of SECONDS checked against its schedule
# and, edge for edge, against the model; with XM2KORVEL_B, edition B's
# conversion too (the two editions convert a module to different songs).
#   sh bench/player_design/corpus.sh OUTPUT_DIRECTORY XM2KORVEL CORPUS [SECONDS [XM2KORVEL_B [FORM]]]   (after cell_player.sh OUTPUT_DIRECTORY)
# FORM, "order" or "blocks", lays every song out in that form.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$1
seconds=${4:-10}
form=${6:-}
cd "$here"
# Where the rows start: the player's end.
printf '\tinclude "%s"\n' "$out/cell_player.asm" > "$out/player_alone.asm"
pasmo --bin "$out/player_alone.asm" "$out/player_alone.bin" "$out/player_alone.sym" > /dev/null
CELL_PLAYER_ROWS=$(awk '$1=="rows" {print $3}' "$out/player_alone.sym" | tr -d H)
export CELL_PLAYER_ROWS
one() {  # DIR NAME XM2KORVEL EDITION LABEL
    mkdir -p "$1"
    cp "$xm" "$1/$2.xm"
    (cd "$1" && "$3" "$2.xm" > /dev/null 2>&1) || { echo "$5refused by the converter"; return; }
    /usr/bin/python3 cell_player_tape.py "$1/$2.asm" "$1/$2_rows.asm" "$1/$2.sched" "$4" $form 2> "$1/$2.layout" \
        || { echo "$5$(sed "s|^.*: ||" "$1/$2.layout")"; return; }
    printf '\tinclude "%s"\n\tinclude "%s"\n' "$out/cell_player.asm" "$1/$2_rows.asm" > "$1/$2_cp.asm"
    pasmo --bin "$1/$2_cp.asm" "$1/$2.bin" "$1/$2.sym" > /dev/null || return
    printf '%s%s; ' "$5" "$(sed 's/^[^:]*: //' "$1/$2.layout")"
    "$out/cell_player_run" "$1/$2.bin" "$1/$2.sym" "$1/$2.sched" "$1/$2.edges" "$seconds" | head -1
    "$out/cell_player_model" "$1/$2.bin" "$1/$2.sym" "$seconds" "$1/$2.edges" | tail -1
}
for xm in "$3"/*.xm; do
    name=$(basename "$xm" .xm)
    printf '%s: ' "$name"
    one "$out" "$name" "$2" a ""
    [ $# -gt 4 ] && one "$out/b" "$name" "$5" b "edition B: "
done
