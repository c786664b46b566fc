// One whole run of xm2korvel: check the argument, read and check the
// module, write the song source beside it.
#pragma once

#include "edition_profile.h"
#include "run_context.h"

// The program: the usage text, or the module read from argv[1] and
// converted beside it: its path with the last two characters replaced by
// "asm". Gives the exit status.
int runConverter(int argc, const char* const* argv, const EditionProfile& profile, const RunContext& context);
