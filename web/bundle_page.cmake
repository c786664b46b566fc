# Joins the page's ES modules (web/page/) into the one classic script the
# page loads, as a browser loads it also from a file, where it loads no
# module: each module's imports dropped and its exports made plain
# declarations, all in one function's scope, in the order given, each
# module after those it takes from.
#   cmake -DOUTPUT=page.js "-DMODULES=state.js;core.js;..." -P bundle_page.cmake
set(text "// The page, joined from its modules in web/page/ at build time.\n\"use strict\";\n(() => {\n")
foreach(module ${MODULES})
  file(READ "${module}" body)
  string(REGEX REPLACE "\nimport [^\n]*;" "" body "${body}")
  string(REGEX REPLACE "\nexport " "\n" body "${body}")
  string(APPEND text "\n${body}")
endforeach()
string(APPEND text "})();\n")
file(WRITE "${OUTPUT}" "${text}")
