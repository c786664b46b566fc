// korvelplay --page: the web page opened in the default browser. The page
// is looked for beside the program, where the installation puts it
// (bin/../share/korvel-tools/web/index.html); a korvelplay run from the
// build tree takes the page the web preset built.
#pragma once

#include <cstdio>
#include <string>

// The page's index.html for the program at programPath: where it would be
// installed, or for the build tree's program, where the web preset builds it.
std::string pageFor(const std::string& programPath);

// Opens the page with xdg-open and says where it is on console; gives 0,
// or 1 after printing on errors why it could not.
int openPage(std::FILE* console, std::FILE* errors);
