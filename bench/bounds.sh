#!/usr/bin/env bash
# Times korvelplay on the inputs its bounds are stated for, with their peak
# memory: the report alone on 20 MB of song source (8 patterns of 65,536
# rows, 65,536 order positions); a piano roll of 1,022 pages (13,600
# positions of a 9-second pattern, 34 hours); and the refusal of a roll
# that needs more pages than a run places together (10,000 positions of a
# 65,536-row pattern).
#   bash bench/bounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
korvelplay=$PWD/build/bench/preview/korvelplay
work=$PWD/build/bench/bounds
rm -rf "$work"
mkdir -p "$work/roll"
cd "$work"

# order COUNT PATTERNS: the order list of COUNT positions over PATTERNS patterns.
order() { awk -v n="$1" -v p="$2" 'BEGIN { print "module\n.loop"; for (i = 0; i < n; i++) printf "\tdw .p%02x\n", i % p; print "\tdw 0\n\tdw .loop" }'; }
# pattern NUMBER ROWS: a pattern at tempo word #0800 whose rows change three channels.
pattern() {
  awk -v p="$1" -v n="$2" 'BEGIN { printf ".p%02x\n\tdw #0800\n", p
    for (r = 0; r < n; r++) print (r % 2 ? "\tdb     #18,#00,#20,#00,#00,#00,#00,#30" : "\tdb     #18,#00,#00,#00,#40,#00,#00,#00")
    print "\tdb #ff" }'
}
{ order 65536 8; for p in 0 1 2 3 4 5 6 7; do pattern "$p" 65536; done; } >big.asm
{ order 13600 1; pattern 0 64; } >pages.asm
{ order 10000 1; pattern 0 65536; } >endless.asm

measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o time.txt "$korvelplay" "$@" >/dev/null 2>&1 || true
  read -r seconds kib < <(tail -n 1 time.txt)
  echo "$label: $seconds s, $((kib / 1024)) MiB peak"
}
measure "the report on $(stat -c %s big.asm) bytes of song source" big.asm --no-audio
measure "a roll of 1,022 pages" pages.asm --no-audio --roll roll/page.svg
echo "  ($(ls roll | wc -l) files, $(du -sm roll | cut -f1) MB)"
measure "a roll of too many pages, refused" endless.asm --no-audio --roll roll/endless.svg
