// The one walk of a module before anything is written: it checks that the
// module is an XM module the converter can use and that every header and
// pattern the conversion reads lies inside the file, reading the file only
// that far, and gives where everything is. A module of version 1.03 or
// older keeps its instrument headers before the patterns; they are walked
// past, their sample data after the patterns never read.
#pragma once

#include <string>
#include <vector>

#include "check_error.h"
#include "module_reader.h"
#include "module_source.h"

// A module that passed the checks: its header, its format and each
// pattern's place.
struct ModuleLayout {
    ModuleHeader header;
    ModuleFormat format;
    std::vector<PatternLocation> patterns;  // in pattern-number order
    // Where the instrument headers start: after the module header for a
    // module that keeps them first, else where the last pattern ends.
    std::uint64_t instrumentsOffset = 0;
};

struct ModuleCheck {
    CheckError error;  // the first check that fails; none when all pass
    ModuleLayout layout;
};

// path names the module in the message for a file that cannot be read.
// The converter needs eight channels; the arranger, which makes them, one.
ModuleCheck checkModule(ModuleSource& source, const char* path, int leastChannels = toneChannels);

// The same on a module already whole in memory.
ModuleCheck checkModule(const ModuleImage& image, int leastChannels = toneChannels);
