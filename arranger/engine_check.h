// A module converted in memory as the edition's xm2korvel converts it,
// for what the arranger reports: the song's play time in the player's
// timing, and what korvelplay's checks would find in the output.
#pragma once

#include "edition_profile.h"
#include "module_reader.h"

struct EngineCheck {
    bool converted = false;
    double seconds = 0;          // one pass of the order list
    long ignoredNotes = 0;       // notes with an instrument the edition neither plays nor drums
    long drumsOffKeys = 0;
    long misreadRows = 0;        // rows the engine reads otherwise than the text says (misread_rows.h)
    long warnings = 0;
};

EngineCheck checkWithEngine(const ModuleImage& image, const EditionProfile& edition);
