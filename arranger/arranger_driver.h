// One whole run of korvelarrange: the options, the module read and
// checked, the arrangement, its report, and the arranged module written
// in place of OUT, or nothing written.
#pragma once

#include <cstdio>

#include "run_context.h"

// Gives the exit status: 0, 1 for a module or file it cannot use, 2 for a
// command line it cannot use. The report goes to the context's console,
// errors to errors.
int runArranger(int argc, const char* const* argv, const RunContext& context, std::FILE* errors);
