// What one cassforge command line asks for: the mode table over the
// scanned arguments.
#pragma once

#include <cstdint>
#include <optional>

#include "option_parser.h"
#include "tape_blocks.h"

struct TapeJob {
    bool valid;  // false when no row of the mode table fits
    ImageKind kind;
    const char* inputPath;
    const char* outputPath;
    const char* tapeName;             // basic and code files
    std::optional<std::int32_t> start;  // autostart line or load address
};

TapeJob pickTapeJob(const option::Option slots[], const option::Parser& parse);

// Decimal conversion as atoi does it: leading white space, an optional
// sign, digits up to the first other character; no digits give 0. Values
// beyond the signed 32-bit range saturate.
std::int32_t parseStartValue(const char* text);
