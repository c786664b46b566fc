// Splits cassforge's arguments into options and the rest. Options are
// read only ahead of the first non-option argument: "-" followed by one or
// more letters, or "--" followed by a name, where any text after "=" is
// dropped. "--" alone ends the options, and "-" alone is a non-option
// argument. There is no permutation and no abbreviation of long names.
#pragma once

#include "option_table.h"

struct OptionScan {
    bool present[OPTION_KINDS] = {};  // by OptionIndex; UNKNOWN for any option no row names
    long occurrences = 0;             // every option given, a letter of a group each, known or not
    const char* const* nonOptions = nullptr;
    int nonOptionCount = 0;
};

OptionScan scanOptions(int argc, const char* const* argv);
