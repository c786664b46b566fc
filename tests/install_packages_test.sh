#!/usr/bin/env bash
# tools/install-packages against fake dpkg-query, id, sudo and apt-get on a
# PATH that holds nothing else: it installs exactly the missing packages of
# its groups, through sudo when not root, says so first, installs nothing
# when all are there, and stops with a message when it cannot.
#   install_packages_test.sh source-dir
set -uo pipefail
script=$(realpath "$1")/tools/install-packages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake=$work/bin
mkdir "$fake"
log=$work/log

# dpkg-query -W -f=FORMAT PACKAGE...: every package is installed but those
# in FAKE_MISSING; libraries carry their architecture, as multi-arch ones do.
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/bash
status=0
for package in "${@:3}"; do
  if [[ " $FAKE_MISSING " == *" $package "* ]]; then
    echo "dpkg-query: no packages found matching $package" >&2
    status=1
  else
    [[ $package == lib* ]] && package=$package:amd64
    echo "$package install ok installed"
  fi
done
exit $status
FAKE
cat >"$fake/id" <<'FAKE'
#!/bin/bash
echo "$FAKE_UID"
FAKE
cat >"$fake/sudo" <<FAKE
#!/bin/bash
echo "sudo \$*" >>"$log"
while [[ \$1 == *=* ]]; do export "\$1"; shift; done
exec "\$@"
FAKE
cat >"$fake/apt-get" <<FAKE
#!/bin/bash
echo "apt-get \$* (DEBIAN_FRONTEND=\$DEBIAN_FRONTEND)" >>"$log"
[ "\$1" != install ] || [ -z "\${FAKE_APT_FAILS:-}" ]
FAKE
chmod +x "$fake"/*

passed=0
failed=0
# run NAME EXPECTED-STATUS EXPECTED-LOG EXPECTED-OUTPUT GROUP...: with FAKE_* set by the caller.
run() {
  local name=$1 status=$2 expected_log=$3 expected_output=$4
  shift 4
  : >"$log"
  local output actual=0
  output=$(PATH=$fake "$BASH" "$script" "$@" 2>&1) || actual=$?
  if [ "$actual" = "$status" ] && [ "$(<"$log")" = "$expected_log" ] && [[ $output == $expected_output ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s\n  status %s, expected %s\n  log:\n%s\n  expected log:\n%s\n  output:\n%s\n' \
      "$name" "$actual" "$status" "$(<"$log")" "$expected_log" "$output"
  fi
}

export FAKE_UID=0 FAKE_MISSING=""
run "all installed: nothing to do, nothing said" 0 "" "" build example test ci

FAKE_MISSING="pasmo libgtest-dev lintian"
run "as root: the missing packages of the groups, once each, in list order" 0 \
"apt-get update -qq (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -qq --no-install-recommends libgtest-dev pasmo (DEBIAN_FRONTEND=noninteractive)" \
"installing with apt-get: libgtest-dev pasmo" build example test

FAKE_UID=1000
run "not root: through sudo" 0 \
"sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
apt-get update -qq (DEBIAN_FRONTEND=noninteractive)
sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends pasmo lintian
apt-get install -y -qq --no-install-recommends pasmo lintian (DEBIAN_FRONTEND=noninteractive)" \
"installing with sudo apt-get: pasmo lintian" example ci

rm "$fake/sudo"
run "not root and no sudo: says what to run as root, installs nothing" 1 "" \
"*missing: libgtest-dev pasmo*sudo is not installed*apt-get install libgtest-dev pasmo" build

export FAKE_UID=0 FAKE_APT_FAILS=1
run "apt-get fails: says so" 1 \
"apt-get update -qq (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -qq --no-install-recommends pasmo (DEBIAN_FRONTEND=noninteractive)" \
"installing with apt-get: pasmo*could not install: pasmo*" example

run "a group the list lacks" 2 "" "*no group \"tests\"*" tests

echo "install-packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
