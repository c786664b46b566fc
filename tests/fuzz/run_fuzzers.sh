#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for the given number of
# seconds (default 60) in two processes at once (-fork=2) from its seeds:
# the ones make_fuzz_seeds writes, the inputs of earlier findings kept in
# tests/fuzz/seeds/TARGET, and, where it is there, the module corpus (the
# KORVEL_XM_CORPUS cache variable). Exits non-zero on the first finding,
# which it saves in build/fuzz/corpus/findings/.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/../.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/tests/fuzz
work=build/fuzz/corpus
kept=tests/fuzz/seeds
rm -rf "$work"
mkdir -p "$work"/{convert,convert-seeds,tape,tape-seeds,song,song-seeds,korvelplay,arrange,findings}
"$bin/make_fuzz_seeds" "$work/convert-seeds" "$work/tape-seeds" "$work/song-seeds"
# The module corpus is the folder the build's KORVEL_XM_CORPUS names.
corpus=$(sed -n 's/^KORVEL_XM_CORPUS:[A-Z]*=//p' build/fuzz/CMakeCache.txt)
modules=()
[ -n "$corpus" ] && [ -d "$corpus" ] && modules=("$corpus")

# fuzz TARGET ARGS...: the target with the common options and, after the
# folders ARGS name, its kept findings.
fuzz() {
    local target=$1
    shift
    local found=()
    [ -d "$kept/$target" ] && found=("$kept/$target")
    "$bin/$target" -max_total_time="$seconds" -fork=2 -print_final_stats=1 -artifact_prefix="$work/findings/" \
        "$@" "${found[@]}"
}
fuzz convert_fuzzer -max_len=32768 "$work/convert" "$work/convert-seeds" "${modules[@]}"
fuzz tape_tool_fuzzer "$work/tape" "$work/tape-seeds"
fuzz song_source_fuzzer -max_len=65536 "$work/song" "$work/song-seeds"
# korvelplay's whole run, from the song sources and the modules.
fuzz korvelplay_fuzzer -max_len=65536 "$work/korvelplay" "$work/song-seeds" "$work/convert-seeds"
# The arranger, from the modules.
fuzz arrange_fuzzer -max_len=65536 "$work/arrange" "$work/convert-seeds" "${modules[@]}"
echo "fuzz: 5 passed, 0 failed"
