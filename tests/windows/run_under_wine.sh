#!/usr/bin/env bash
# Builds the Windows programs and runs them under Wine beside the Linux
# build: song sources must be the same but for CRLF line ends, tape images
# byte for byte, messages and exit statuses alike.
#   bash tests/windows/run_under_wine.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "windows: wine is not installed"; exit 1; }

cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null
cmake --preset default >/dev/null && cmake --build --preset default >/dev/null
win=$source_dir/build/windows
linux=$source_dir/build/default

work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
# The prefix goes once Wine's server has ended, which still writes into it
# for a moment after the last program.
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
trap '"$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null; rm -rf "$work"' EXIT
"$wine" cmd /c exit >/dev/null 2>&1 || true  # creates the prefix once

passed=0
failed=0
check() {  # check description command...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "windows: FAILED: $what"; fi
}

# Runs program in folder; leaves its messages (LF line ends) and status.
run() {  # run folder program args...
  local folder=$1 program=$2; shift 2
  local status=0
  (cd "$folder" && "$program" "$@" >"$folder/messages" 2>/dev/null) || status=$?
  tr -d '\r' <"$folder/messages" >"$folder/messages.lf"
  echo "$status" >"$folder/status"
}

# The banner carries the day its own build compiled it, which two builds
# need not share: it is compared without its date.
undated() { sed 's/^\(  cassforge ver\.[^(]*\)(.*)$/\1(date)/' "$1"; }
same_run() { cmp -s <(undated "$1/messages.lf") <(undated "$2/messages.lf") && cmp -s "$1/status" "$2/status"; }

# Every line of a Windows song source ends with CR LF, and without the CRs
# it is the Linux song source.
same_song_source() {
  [ -f "$1" ] && [ -f "$2" ] || return 1
  [ "$(grep -c $'\r$' "$2")" -eq "$(wc -l <"$2")" ] && cmp -s "$1" <(tr -d '\r' <"$2")
}

modules=("$source_dir/examples/ode_to_joy_a.xm" "$source_dir/examples/ode_to_joy_b.xm")
corpus=$(sed -n 's/^KORVEL_XM_CORPUS:[A-Z]*=//p' "$linux/CMakeCache.txt")
for name in milky.xm tekilla_groove.xm roadblas_8ch.xm sv_ttt.xm theday_header_only.xm; do
  [ -f "$corpus/$name" ] && modules+=("$corpus/$name")
done

for module in "${modules[@]}"; do
  name=$(basename "$module")
  for edition in a b; do
    l=$work/linux-$edition-$name w=$work/windows-$edition-$name
    mkdir -p "$l" "$w"
    cp "$module" "$l/" && cp "$module" "$w/"
    run "$l" "$linux/edition-$edition/xm2korvel" "$name"
    run "$w" "$wine" "$win/edition-$edition/xm2korvel.exe" "$name"
    check "$name, edition $edition: messages and status" same_run "$l" "$w"
    asm=${name%??}asm
    if [ -f "$l/$asm" ]; then
      check "$name, edition $edition: song source" same_song_source "$l/$asm" "$w/$asm"
    else
      check "$name, edition $edition: no song source" test ! -e "$w/$asm"
    fi
  done
done

input=$source_dir/examples/ode_to_joy_a.xm
cut=$work/cut.bin
head -c 65534 /dev/urandom >"$cut"
for args in "-c tune.bin tune.tap tune 32768" "-b tune.bin tune.tap loader 10" "tune.bin tune.tap" \
            "-r tune.bin tune.tap" "-c long.bin tune.tap tune 1" "-h" "-x tune.bin tune.tap"; do
  l=$work/linux-tap w=$work/windows-tap
  rm -rf "$l" "$w" && mkdir -p "$l" "$w"
  for d in "$l" "$w"; do cp "$input" "$d/tune.bin" && cp "$cut" "$d/long.bin"; done
  # shellcheck disable=SC2086
  run "$l" "$linux/tapetool/cassforge" $args
  # shellcheck disable=SC2086
  run "$w" "$wine" "$win/tapetool/cassforge.exe" $args
  check "cassforge $args: messages and status" same_run "$l" "$w"
  if [ -f "$l/tune.tap" ]; then
    check "cassforge $args: image" cmp -s "$l/tune.tap" "$w/tune.tap"
  else
    check "cassforge $args: no image" test ! -e "$w/tune.tap"
  fi
done

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
