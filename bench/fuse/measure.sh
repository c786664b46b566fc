#!/usr/bin/env bash
# The player in Fuse, an emulator nobody here wrote: a tape of held notes
# loaded with LOAD "" under Xvfb, its sound recorded as a Fuse movie and
# compared with the time and pitch korvelplay counts (measure.py); the same
# song laid out from 24000 up, so that the player reads its song data from
# contended memory; and a 50 ms key tap, after which the sound must stop
# and BASIC report OK.
#   bench/fuse/measure.sh [KORVELPLAY]
# Needs fuse-emulator-sdl, fuse-emulator-utils, opense-basic, xvfb,
# xdotool and python3-numpy.
set -euo pipefail
korvelplay=$(realpath "${1:-build/default/preview/korvelplay}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# Four rows of 0.3 s, each a value on channel 2, looping; the big one has
# an unplayed pattern that pushes it below the player.
song='module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #1000\n\tdb 0,#18,0,0,0,0,0,0\n\tdb 0,#25,0,0,0,0,0,0\n\tdb 0,#64,0,0,0,0,0,0\n\tdb 0,#10,0,0,0,0,0,0\n\tdb #ff\n'
printf "$song" > held.asm
{ printf "$song"; printf '.p01\n\tdw #1000\n'; for _ in $(seq 3600); do printf '\tdb 0,0,0,0,0,0,0,0\n'; done; printf '\tdb #ff\n'; } > big.asm
"$korvelplay" --no-audio --tap held.tap held.asm | grep layout
"$korvelplay" --no-audio --tap big.tap big.asm | grep layout

. "$here/session.sh"

fuse_run held.tap 40 held
fuse_run big.tap 40 big
fuse_run held.tap 30 tap 12
/usr/bin/python3 "$here/measure.py" held.wav big.wav tap.wav  # Debian's, with python3-numpy
