// A song read straight from an XM module: the module is converted once, as
// that edition's xm2korvel converts it, into the song and the converter's
// messages, without the song source's text; the module checks count its
// cells and walk the module as a tracker plays it beside the conversion,
// each on a thread of its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check_error.h"
#include "conversion_message.h"
#include "module_lint.h"
#include "module_source.h"
#include "song.h"

struct ModuleSong {
    bool converted = false;
    bool checked = false;  // the module checks ran: always where converted, and on a module of fewer than eight channels
    CheckError error;                          // the failed check, when not converted
    Song song;
    std::vector<ConversionMessage> messages;   // the first messagesKept warnings
    long messageCount = 0;                     // all of them
    std::vector<LintFinding> findings;
    double trackerSeconds = 0;  // one pass as a tracker plays the module
    bool trackerPassEnds = true;  // false when it was cut at timedRowLimit, its loops and jumps playing on
};

constexpr std::size_t messagesKept = 20;

// songSource, when given, takes the song source's text, written from the
// song as xm2korvel writes it. A module of fewer than eight channels, which the
// converter refuses, still gets its checks.
ModuleSong songFromModule(ModuleSource& source, const char* path, const EditionProfile& profile,
                          std::FILE* songSource = nullptr);
