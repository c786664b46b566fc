// The checks a module must pass before anything is written: that it is an
// XM module the converter can use, and that every header and pattern the
// conversion reads lies inside the file.
#pragma once

#include <cstdio>

#include "module_reader.h"

// Prints the message of the first check that fails ("Error: ...") on
// console and gives false; gives true when every check passes.
bool checkModule(const ModuleImage& image, std::FILE* console);
