// One whole run of cassforge: scan the arguments, print the banner and the
// help, read the input and write the tape image. Gives the exit status.
#pragma once

#include "run_context.h"

// The banner line, without its line end.
extern const char* const tapeToolBanner;

int runTapeTool(int argc, const char* const* argv, const RunContext& context);
