#!/bin/sh
# Builds and checks the cell player: writes cell_player.asm, lays out each
# case's song with cell_player_tape.py, assembles the two, runs them on
# libz80ex (cell_player_run), compares the recorded edges with the model's
# (cell_player_model) and measures the recorded signal as signal_model.py
# measures a design.
#   sh bench/player_design/cell_player.sh [OUTPUT_DIRECTORY]
# Exits non-zero if a case's cells, levels, gaps or key stop are wrong.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
cd "$here"
/usr/bin/python3 cell_player_gen.py > "$out/cell_player.asm"
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror -o "$out/cell_player_run" cell_player_run.cpp -lz80ex
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror -o "$out/cell_player_model" cell_player_model.cpp
status=0
form=""  # blocks: the rows laid out as a pattern's (cell_player_tape.py's lay_out_blocks)
run() {  # NAME ROWS SECONDS VALUES-FOR-THE-MEASURE [KEY_AT KEY_FOR]
    printf '%s\n' "$2" > "$out/$1.rows"
    /usr/bin/python3 cell_player_tape.py "$out/$1.rows" "$out/$1_rows.asm" "$out/$1.sched" a $form
    printf '\tinclude "%s"\n\tinclude "%s"\n' "$out/cell_player.asm" "$out/$1_rows.asm" > "$out/$1.asm"
    pasmo --bin "$out/$1.asm" "$out/$1.bin" "$out/$1.sym" > /dev/null
    echo "== $1"
    if [ $# -gt 4 ]; then
        "$out/cell_player_run" "$out/$1.bin" "$out/$1.sym" "$out/$1.sched" "$out/$1.edges" "$3" "$5" "$6" || status=1
    else
        "$out/cell_player_run" "$out/$1.bin" "$out/$1.sym" "$out/$1.sched" "$out/$1.edges" "$3" || status=1
        "$out/cell_player_model" "$out/$1.bin" "$out/$1.sym" "$3" "$out/$1.edges" | tail -1 || status=1
        [ -n "$4" ] && /usr/bin/python3 signal_model.py edges "$out/$1.edges" "$4" || true
    fi
}
chord="24 30 36 48 61 72 97 144"
run one24 "60000 24 0 0 0 0 0 0 0 -1" 3.2 "24,0,0,0,0,0,0,0"
run chord "60000 $chord -1" 3.2 "24,30,36,48,61,72,97,144"
run doubled "60000 97 122 154 194 97 122 154 194 -1" 3.2 "97,122,154,194,97,122,154,194"
run capacity "60000 20 20 20 20 20 20 20 20 -1" 3.2 "20,20,20,20,20,20,20,20"
run tune_row "60000 19 97 48 38 32 39 64 32 -1" 3.2 "19,97,48,38,32,39,64,32"
run held60 "$(for r in $(seq 64); do echo "764 $chord -1"; done)" 3.2 "24,30,36,48,61,72,97,144"
every_row() {  # ROW_STEPS: the chord, its top channel changed each row (144 and 152 in turn)
    for r in $(seq 100); do echo "$1 $chord -1"; echo "$1 24 30 36 48 61 72 97 152 -1"; done
}
for steps in 764 1527; do
    run "every_row_$steps" "$(every_row $steps)" 3.2 ""
    /usr/bin/python3 cell_player_measure.py tick "$out/every_row_$steps.edges" "$out/every_row_$steps.sched"
done
run drums "$(for d in 0 1 2 3 4 5 6 7; do echo "1527 24 0 37 0 100 0 0 0 $d"; echo "1527 24 0 37 0 100 0 0 0 -1"; done)" 3.2 ""
# 255 alone: its rise moves a cell a period against the control pair, so 12 s
# pass every place; and held through drums' gaps, which set it again in a
# phase that moves from row to row (rows of 101 steps).
# The drums' rows as a pattern: its first row's copies call the others,
# whose last returns to the copy that follows (the loop's, at 6.7 s).
form=blocks
run drums_blocks "$(for d in 0 1 2 3 4 5 6 7; do echo "1527 24 0 37 0 100 0 0 0 $d"; echo "1527 24 0 37 0 100 0 0 0 -1"; done)" 8 ""
form=""
run alone255 "60000 0 255 0 0 0 0 0 0 -1" 12 ""
run held255 "$(for r in $(seq 60); do echo "101 0 255 0 0 0 0 0 0 3"; echo "101 0 255 0 0 0 0 0 0 -1"; done)" 10 ""
run key "$(echo "16000 24 37 16 100 0 0 0 0 -1")" 8 "" 1000000 175000
run key_gap "$(for r in 1 2 3 4 5 6; do echo "764 24 37 16 100 0 0 0 0 -1"; echo "764 24 37 17 100 0 0 0 0 3"; done)" 8 "" 2500123 175000
exit $status
