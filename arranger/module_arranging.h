// The arranger as a call, for korvelarrange and the web page alike: a
// module's bytes in, checked, arranged for the edition, the arranged
// module's bytes and the report out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arrangement.h"

struct ArrangingRun {
    ArrangeRefusal refusal;             // what stops it, none when arranged
    std::vector<std::uint8_t> module;   // the arranged module, XM 1.04
    std::string report;                 // as korvelarrange prints it
    bool outOfMemory = false;           // no memory for the report
};

// options' room is the edition's on a tape at 32768; inputName and
// outputName are the names the report shows.
ArrangingRun arrangeModuleBytes(const ModuleImage& image, ArrangeOptions options, const std::string& inputName,
                                const std::string& outputName);
