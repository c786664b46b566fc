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
    const char* tapeName;   // basic and code files
    const char* startText;  // autostart line or load address as given; null when absent
};

TapeJob pickTapeJob(const OptionScan& scan);

// A start value: decimal digits, or hex digits after "0x", "$" or "#",
// with nothing else around them, at most limit; empty for anything else.
std::optional<std::int32_t> parseStartValue(const char* text, std::int32_t limit);

constexpr std::int32_t highestAddress = 65535;
constexpr std::int32_t highestLine = 9999;
