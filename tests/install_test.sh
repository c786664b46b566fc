#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, runs the installed programs
# on the bundled example, and makes the Debian package and the .tar.gz.
#   install_test.sh build-dir source-dir
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "install test: $*"; exit 1; }

DESTDIR="$root/stage" cmake --install "$build" --prefix /usr >/dev/null
stage=$root/stage/usr
for file in bin/cassforge libexec/korvel-tools/edition-a/xm2korvel libexec/korvel-tools/edition-b/xm2korvel \
            share/man/man1/xm2korvel.1 share/man/man1/cassforge.1 share/doc/korvel-tools/guide.md; do
  [ -e "$stage/$file" ] || fail "missing $file"
done

for edition in a b; do
  mkdir -p "$root/$edition"
  cp "$source/examples/ode_to_joy_$edition.xm" "$root/$edition/"
  (cd "$root/$edition" && "$stage/libexec/korvel-tools/edition-$edition/xm2korvel" ode_to_joy_$edition.xm) \
    || fail "installed edition $edition failed"
  cp "$source/examples/ode_to_joy_$edition.xm" "$root/$edition/reference.xm"
  (cd "$root/$edition" && "$build/edition-$edition/xm2korvel" reference.xm)
  cmp -s "$root/$edition/ode_to_joy_$edition.asm" "$root/$edition/reference.asm" || fail "edition $edition writes another song source"
done
"$stage/bin/cassforge" -c "$source/examples/ode_to_joy_a.xm" "$root/tune.tap" tune 0 >/dev/null \
  || fail "installed cassforge failed"
[ "$(stat -c %s "$root/tune.tap")" -eq $(($(stat -c %s "$source/examples/ode_to_joy_a.xm") + 25)) ] \
  || fail "the installed cassforge wrote a wrong image"

(cd "$build" && cpack -B "$root/packages" >/dev/null 2>&1) || fail "cpack failed"
deb=$(ls "$root"/packages/*.deb)
tgz=$(ls "$root"/packages/*.tar.gz)
debFiles=$(dpkg-deb -c "$deb")
tgzFiles=$(tar -tzf "$tgz")
for file in usr/bin/cassforge usr/libexec/korvel-tools/edition-a/xm2korvel usr/libexec/korvel-tools/edition-b/xm2korvel \
            usr/share/man/man1/cassforge.1 usr/share/doc/korvel-tools/guide.md; do
  grep -q " \./$file\$" <<<"$debFiles" || fail "the Debian package lacks $file"
  grep -q "/${file#usr/}\$" <<<"$tgzFiles" || fail "the .tar.gz lacks $file"
done
echo "install test: installed, ran and packaged"
