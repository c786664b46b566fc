// The options of cassforge and the help text they print.
#pragma once

#include "option_parser.h"

enum OptionIndex : unsigned { UNKNOWN = 0, HELP = 1, BASIC = 2, CODE = 3, RAW = 5 };

// Rows in help order, ended by an all-zero row. Row 0 catches every
// option that no other row knows and opens the help with the usage text.
extern const option::Descriptor optionTable[];
