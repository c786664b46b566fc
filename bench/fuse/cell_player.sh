#!/usr/bin/env bash
# The cell player (bench/player_design) in Fuse, whose ULA slows the OUTs
# to port #FE while it reads the screen: a tape of the player with a song
# of three rows of 4 s, looping: 97 alone, the chord 24 to 144 holding
# that 97, and 24 alone. Fuse's recording is measured against the pitch
# the player keeps on libz80ex (v x 137.5 T, which cell_player.sh checks
# cell by cell) by cell_player.py: each row's pitches, how far the held 97
# moves when the seven others start, and the cleanliness bar.
#   bench/fuse/cell_player.sh [CASSFORGE [OUTPUT_DIRECTORY]]
# ZERO_OUTS=1 builds the player with cell_player_gen.py --zero-outs.
# Needs g++, libz80ex, pasmo, zmakebas, fuse-emulator-sdl, fuse-emulator-utils,
# opense-basic, xvfb, xdotool and python3-numpy.
set -euo pipefail
cassforge=$(realpath "${1:-build/default/tapetool/cassforge}")
here=$(dirname "$(realpath "$0")")
design=$here/../player_design
work=${2:-$(mktemp -d)}
mkdir -p "$work"
trap 'kill "${xvfb:-}" 2>/dev/null || true' EXIT
cd "$work"

steps=50909  # row steps of 275 T: 4.0 s
{
  echo "$steps 0 0 0 0 0 0 97 0 -1"
  echo "$steps 24 30 36 48 61 72 97 144 -1"
  echo "$steps 24 0 0 0 0 0 0 0 -1"
} > song.rows
/usr/bin/python3 "$design/cell_player_gen.py" ${ZERO_OUTS:+--zero-outs} > cell_player.asm
/usr/bin/python3 "$design/cell_player_tape.py" song.rows song_rows.asm song.sched
printf '\tinclude "cell_player.asm"\n\tinclude "song_rows.asm"\n' > song.asm
pasmo --bin song.asm song.bin song.sym > /dev/null
hex=$(awk '$1 == "start" { print $3 }' song.sym)
start=$((16#${hex%H}))
printf '10 CLEAR 32767\n20 LOAD "" CODE\n30 RANDOMIZE USR %d\n' "$start" > loader.bas
zmakebas -r -o loader.bin loader.bas
"$cassforge" -b loader.bin loader.tap loader 10 > /dev/null
"$cassforge" -c song.bin code.tap cell 32768 > /dev/null
cat loader.tap code.tap > cell_player.tap

# The same tape on libz80ex, for the same measure.
g++ -std=c++17 -O2 -Wall -Wextra -Werror -o cell_player_run "$design/cell_player_run.cpp" -lz80ex
./cell_player_run song.bin song.sym song.sched song.edges 12.5 | sed -n 1p
/usr/bin/python3 "$here/cell_player.py" --edges song.edges  # Debian's, with python3-numpy

. "$here/session.sh"
fuse_run cell_player.tap 45 cell
/usr/bin/python3 "$here/cell_player.py" cell.wav
