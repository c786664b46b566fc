// One whole run of xm2korvel: check the argument, read and check the
// module, write the song source beside it.
#pragma once

#include <string>

#include "edition_profile.h"
#include "run_context.h"

// The path with its last two characters replaced by "asm". The file's own
// name, after the last path separator, must be at least two bytes long.
std::string makeOutputName(const std::string& path);

// The file's own name is too short for the naming rule.
bool fileNameTooShort(const std::string& path);

// The program: the usage text, or the module read from argv[1] and
// converted beside it. Gives the exit status.
int runConverter(int argc, const char* const* argv, const EditionProfile& profile, const RunContext& context);
