// What korvelplay prints after the report for a song read from an XM
// module: the converter's warnings, as many as it kept, and the module
// checks' findings with their first places.
#pragma once

#include <cstdio>

#include "module_song.h"

void printModuleReport(std::FILE* out, const ModuleSong& converted);
