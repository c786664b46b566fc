#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, runs the installed programs
# on the bundled example, makes the Debian package and the .tar.gz, and
# checks the package unpacked and its maintainer scripts.
#   install_test.sh build-dir source-dir
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "install test: $*"; exit 1; }

DESTDIR="$root/stage" cmake --install "$build" --prefix /usr >/dev/null
stage=$root/stage/usr
installed_files="bin/cassforge bin/korvelplay bin/korvelarrange bin/xm2korvel-a bin/xm2korvel-b
  libexec/korvel-tools/edition-a/xm2korvel libexec/korvel-tools/edition-b/xm2korvel
  share/man/man1/xm2korvel.1.gz share/man/man1/xm2korvel-a.1.gz share/man/man1/xm2korvel-b.1.gz
  share/man/man1/cassforge.1.gz share/man/man1/korvelplay.1.gz share/man/man1/korvelarrange.1.gz share/doc/korvel-tools/guide.md share/doc/korvel-tools/copyright
  share/doc/korvel-tools/changelog.gz share/doc/korvel-tools/examples/ode_to_joy.tune
  share/doc/korvel-tools/examples/ode_to_joy_a.xm share/doc/korvel-tools/examples/ode_to_joy_b.xm
  share/korvel-tools/korvel_player.asm"
for file in $installed_files; do
  [ -e "$stage/$file" ] || fail "missing $file"
done

# xm2korvel-a and -b lead to their editions and convert the installed
# example modules; each edition's end marker shows which.
check_editions() {  # check_editions usr-folder label
  for edition in a b; do
    [ "$(readlink -f "$1/bin/xm2korvel-$edition")" = "$(readlink -f "$1/libexec/korvel-tools/edition-$edition/xm2korvel")" ] \
      || fail "$2: xm2korvel-$edition does not lead to edition $edition"
    mkdir -p "$root/$2-$edition"
    cmp -s "$1/share/doc/korvel-tools/examples/ode_to_joy_$edition.xm" "$source/examples/ode_to_joy_$edition.xm" \
      || fail "$2: the example module of edition $edition is not the bundled one"
    cp "$1/share/doc/korvel-tools/examples/ode_to_joy_$edition.xm" "$root/$2-$edition/song.xm"
    (cd "$root/$2-$edition" && "$1/bin/xm2korvel-$edition" song.xm) || fail "$2: xm2korvel-$edition failed"
    marker=$([ $edition = a ] && echo ff || echo 01)
    [ "$(tail -n 1 "$root/$2-$edition/song.asm")" = "$(printf '\tdb #%s' $marker)" ] || fail "$2: xm2korvel-$edition is not edition $edition"
  done
}
check_editions "$stage" installed

for edition in a b; do
  mkdir -p "$root/$edition"
  cp "$source/examples/ode_to_joy_$edition.xm" "$root/$edition/"
  (cd "$root/$edition" && "$stage/libexec/korvel-tools/edition-$edition/xm2korvel" ode_to_joy_$edition.xm) \
    || fail "installed edition $edition failed"
  cp "$source/examples/ode_to_joy_$edition.xm" "$root/$edition/reference.xm"
  (cd "$root/$edition" && "$build/edition-$edition/xm2korvel" reference.xm)
  cmp -s "$root/$edition/ode_to_joy_$edition.asm" "$root/$edition/reference.asm" || fail "edition $edition writes another song source"
done
"$stage/bin/korvelarrange" "$source/examples/ode_to_joy_a.xm" -o "$root/arranged.xm" --edition a >/dev/null \
  || fail "installed korvelarrange failed"
"$stage/bin/cassforge" -c "$source/examples/ode_to_joy_a.xm" "$root/tune.tap" tune 0 >/dev/null \
  || fail "installed cassforge failed"
[ "$(stat -c %s "$root/tune.tap")" -eq $(($(stat -c %s "$source/examples/ode_to_joy_a.xm") + 25)) ] \
  || fail "the installed cassforge wrote a wrong image"

(cd "$build" && cpack -B "$root/packages" >/dev/null 2>&1) || fail "cpack failed"
deb=$(ls "$root"/packages/*.deb)
tgz=$(ls "$root"/packages/*.tar.gz)
debFiles=$(dpkg-deb -c "$deb")
tgzFiles=$(tar -tzf "$tgz")
for file in $installed_files; do
  grep -q " \./usr/$file\( -> .*\)\?\$" <<<"$debFiles" || fail "the Debian package lacks $file"
  grep -q "/$file\$" <<<"$tgzFiles" || fail "the .tar.gz lacks $file"
done

# The package unpacked into a scratch root: the files, the links, and the
# programs converting the example.
dpkg-deb -x "$deb" "$root/unpacked"
check_editions "$root/unpacked/usr" unpacked
"$root/unpacked/usr/bin/korvelplay" --no-audio "$root/unpacked-a/song.asm" | head -n 1 | grep -q '^song data: [0-9]* bytes$' \
  || fail "the packaged korvelplay gives no report"
grep -q '^Depends:.*libsndfile1' <(dpkg-deb -f "$deb") || fail "the package does not depend on libsndfile1"
zcat "$root/unpacked/usr/share/doc/korvel-tools/changelog.gz" | head -n 1 | grep -q '^korvel-tools (0.1) ' \
  || fail "the changelog does not start with this version"

# The maintainer scripts, with update-alternatives replaced by a recorder.
dpkg-deb -e "$deb" "$root/control"
mkdir -p "$root/fake"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$root/alternatives.log" >"$root/fake/update-alternatives"
chmod +x "$root/fake/update-alternatives"
PATH="$root/fake:$PATH" sh "$root/control/postinst" configure
PATH="$root/fake:$PATH" sh "$root/control/prerm" upgrade
PATH="$root/fake:$PATH" sh "$root/control/prerm" remove
expected="--install /usr/bin/xm2korvel xm2korvel /usr/libexec/korvel-tools/edition-a/xm2korvel 20
--install /usr/bin/xm2korvel xm2korvel /usr/libexec/korvel-tools/edition-b/xm2korvel 10
--remove xm2korvel /usr/libexec/korvel-tools/edition-a/xm2korvel
--remove xm2korvel /usr/libexec/korvel-tools/edition-b/xm2korvel"
[ "$(cat "$root/alternatives.log")" = "$expected" ] || fail "the maintainer scripts register: $(cat "$root/alternatives.log")"
[ "$(stat -c %a "$root/control/postinst")" = 755 ] || fail "postinst is not executable"
echo "install test: installed, ran, packaged and unpacked"
