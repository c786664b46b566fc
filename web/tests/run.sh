#!/usr/bin/env bash
# The web page's tests in Debian's chromium, driven by playwright-core
# (which downloads no browser): builds the page with the web preset and
# the programs with the default one where they are missing, installs
# playwright-core from package-lock.json, and runs page_test.mjs.
#   web/tests/run.sh [FOLDER]   (FOLDER takes the screenshots, as docs/images keeps them)
set -euo pipefail
shots=${1:+$(realpath "$1")}
cd "$(dirname "$0")/../.."
export NODE_PATH=/usr/share/nodejs
command -v npm >/dev/null || bash tools/install-packages npm
[ -x build/default/preview/korvelplay ] || { cmake --preset default && cmake --build --preset default; }
cmake --workflow --preset web
corpus=$(sed -n 's/^KORVEL_XM_CORPUS:PATH=//p' build/default/CMakeCache.txt)
# Without the module corpus beside the tree, the bundled tune's modules
# stand in for it, with one cut short for a damaged module.
if [ ! -d "$corpus" ]; then
  echo "web tests: no module corpus at $corpus: the bundled tune's modules stand in for it" >&2
  corpus=$PWD/build/web/stand-in-corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp examples/ode_to_joy_a.xm examples/ode_to_joy_b.xm "$corpus/"
  head -c 400 examples/ode_to_joy_a.xm >"$corpus/ode_to_joy_cut.xm"
fi
(cd web/tests && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
node web/tests/page_test.mjs build/web/web/site build/default "$corpus" ${shots:+"$shots"}
