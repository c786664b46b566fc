#!/usr/bin/env bash
# music_measure.py on every module of the corpus that korvelarrange takes,
# one line each. KORVEL_BIN names the folder of korvelarrange, korvelplay,
# xm2korvel-a and xm2korvel-b (default: the default build's).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="${1:-$here/../../shared/xm-corpus}"
edition="${2:-a}"
if [ -z "${KORVEL_BIN:-}" ]; then
    KORVEL_BIN="$(mktemp -d)"
    trap 'rm -rf "$KORVEL_BIN"' EXIT
    ln -s "$here/../build/default/arranger/korvelarrange" "$here/../build/default/preview/korvelplay" "$KORVEL_BIN/"
    ln -s "$here/../build/default/edition-a/xm2korvel" "$KORVEL_BIN/xm2korvel-a"
    ln -s "$here/../build/default/edition-b/xm2korvel" "$KORVEL_BIN/xm2korvel-b"
fi
export KORVEL_BIN
for module in "$corpus"/*.xm; do
    case "$(basename "$module")" in
        lucifer_cut_in_patterns.xm | theday_header_only.xm) continue ;;  # refused: truncated
    esac
    /usr/bin/python3 "$here/music_measure.py" "$module" "$edition"
done
