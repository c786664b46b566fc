// What korvelarrange prints: each choice it made, in counts and places as
// trackers show them (pattern and row in hex, channel from 1), the song
// data's size against the room on a tape, and the play time as a tracker
// plays the module and as the engine plays it before and after.
#pragma once

#include <cstdio>
#include <string>

#include "arrangement.h"
#include "engine_check.h"

struct ReportContext {
    std::string input;   // as shown
    std::string output;
    const EditionProfile* edition;
    bool convertedBefore;  // the converter takes the original (it has eight channels)
    EngineCheck before;
    EngineCheck after;
    bool splits = true;  // rows may be split for ornaments
};

void printArrangement(std::FILE* out, const Arrangement& arrangement, const ReportContext& context);
