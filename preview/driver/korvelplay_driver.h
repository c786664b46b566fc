// One whole run of korvelplay: read a song source or an XM module, print
// the report, draw the piano roll and render the audio. The report goes to
// the context's console, errors to errors as "korvelplay: error: ...";
// the input and the outputs go through the context, and the outputs come
// into place together or not at all.
// Gives the exit status: 0, 1 for an error, 2 for a bad command line.
#pragma once

#include <cstdio>

#include "run_context.h"

int runKorvelplay(int argc, const char* const* argv, const RunContext& context, std::FILE* errors);
