// The options of cassforge and the help text it prints.
#pragma once

enum OptionIndex : unsigned { UNKNOWN, HELP, BASIC, CODE, RAW, OPTION_KINDS };

// An option that takes no argument, by its letter after "-" and its name
// after "--".
struct OptionRow {
    OptionIndex index;
    char letter;
    const char* name;
};

extern const OptionRow optionTable[4];

extern const char* const tapeToolHelp;
