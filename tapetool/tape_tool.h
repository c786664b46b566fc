// One whole run of cassforge: scan the arguments, print the banner and the
// help, read the input and write the tape image. Gives the exit status.
#pragma once

#include <ostream>

int runTapeTool(int argc, const char** argv, std::ostream& console);
