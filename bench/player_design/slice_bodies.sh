#!/bin/sh
# Writes slice_bodies.py's bodies for at most four channels high, assembles
# them with a stub slice and checks them on libz80ex (slice_bodies_run).
#   sh bench/player_design/slice_bodies.sh [OUTPUT_DIRECTORY]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
/usr/bin/python3 "$here/slice_bodies.py" 4 --asm | sed 1d > "$out/bodies.asm"
cat > "$out/check.asm" <<'END'
	include "bodies.asm"
	org #9200		; the stub slice: SLICE_T T, ending in JP (HL)
stub:	jr $+2
	jr $+2
	jr $+2
	cp 0
	jp (hl)
	org #9300		; the slices' program, walked by the bodies' RET
	rept 260
	dw stub
	endm
END
(cd "$out" && pasmo --bin check.asm check.bin)
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror -o "$out/slice_bodies_run" "$here/slice_bodies_run.cpp" -lz80ex
"$out/slice_bodies_run" "$out/check.bin"
