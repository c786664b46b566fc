#!/bin/sh
# Builds and checks the cell player: writes cell_player.asm, lays out each
# case's song with cell_player_tape.py, assembles the two, runs them on
# libz80ex (cell_player_run) and measures the recorded signal as
# signal_model.py measures a design.
#   sh bench/player_design/cell_player.sh [OUTPUT_DIRECTORY]
# Exits non-zero if a case's cells, levels, gaps or key stop are wrong.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
cd "$here"
/usr/bin/python3 cell_player_gen.py > "$out/cell_player.asm"
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror -o "$out/cell_player_run" cell_player_run.cpp -lz80ex
status=0
run() {  # NAME ROWS SECONDS VALUES-FOR-THE-MEASURE [KEY_AT KEY_FOR]
    printf '%s\n' "$2" > "$out/$1.rows"
    /usr/bin/python3 cell_player_tape.py "$out/$1.rows" "$out/$1_rows.asm" "$out/$1.sched"
    printf '\tinclude "%s"\n\tinclude "%s"\n' "$out/cell_player.asm" "$out/$1_rows.asm" > "$out/$1.asm"
    pasmo --bin "$out/$1.asm" "$out/$1.bin" "$out/$1.sym" > /dev/null
    echo "== $1"
    if [ $# -gt 4 ]; then
        "$out/cell_player_run" "$out/$1.bin" "$out/$1.sym" "$out/$1.sched" "$out/$1.edges" "$3" "$5" "$6" || status=1
    else
        "$out/cell_player_run" "$out/$1.bin" "$out/$1.sym" "$out/$1.sched" "$out/$1.edges" "$3" || status=1
        [ -n "$4" ] && /usr/bin/python3 signal_model.py edges "$out/$1.edges" "$4" || true
    fi
}
run one24 "6000 24 0 0 0 0 0 0 0 -1" 3.2 "24,0,0,0,0,0,0,0"
run chord "6000 24 30 36 48 61 72 97 144 -1" 3.2 "24,30,36,48,61,72,97,144"
exit $status
