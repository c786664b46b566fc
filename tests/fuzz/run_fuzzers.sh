#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for the given number of
# seconds (default 30) from its seeds and, where it is there, the module
# corpus (the KORVEL_XM_CORPUS cache variable). Exits non-zero on the first
# finding.
set -euo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/../.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/tests/fuzz
work=build/fuzz/corpus
rm -rf "$work"
mkdir -p "$work"/{convert,convert-seeds,tape,tape-seeds,song,song-seeds,korvelplay,arrange,findings}
"$bin/make_fuzz_seeds" "$work/convert-seeds" "$work/tape-seeds" "$work/song-seeds"
# The module corpus is the folder the build's KORVEL_XM_CORPUS names.
corpus=$(sed -n 's/^KORVEL_XM_CORPUS:[A-Z]*=//p' build/fuzz/CMakeCache.txt)
modules=()
[ -n "$corpus" ] && [ -d "$corpus" ] && modules=("$corpus")

common=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/findings/")
"$bin/convert_fuzzer" "${common[@]}" -max_len=32768 "$work/convert" "$work/convert-seeds" "${modules[@]}"
"$bin/tape_tool_fuzzer" "${common[@]}" "$work/tape" "$work/tape-seeds"
"$bin/song_source_fuzzer" "${common[@]}" -max_len=65536 "$work/song" "$work/song-seeds"
# korvelplay's whole run, from the song sources and the modules.
"$bin/korvelplay_fuzzer" "${common[@]}" -max_len=65536 "$work/korvelplay" "$work/song-seeds" "$work/convert-seeds"
# The arranger, from the modules.
"$bin/arrange_fuzzer" "${common[@]}" -max_len=65536 "$work/arrange" "$work/convert-seeds" "${modules[@]}"
echo "fuzz: 5 passed, 0 failed"
