// What an XM module holds that the conversion loses or that surprises a
// musician, from the tally kept of its cells and one walk through the
// module as a tracker plays it, both made beside the conversion: each kind with a count, its
// first places as trackers show them, and what to change in the tracker.
#pragma once

#include <string>
#include <vector>

#include "cell_tally.h"
#include "edition_profile.h"
#include "module_check.h"
#include "tracker_timing.h"

struct LintFinding {
    std::string kind;                 // what was found, one of moduleCheckKinds
    long count = 0;
    std::vector<std::string> places;  // the first few, "pattern 0c row 1f channel 3" and the like
    long unlisted = 0;                // the findings the places leave out
    std::string fix;                  // what to change, naming the instruments, patterns or channels
    std::string shown;                // shown in place of the count where not empty
};

// Every kind of finding, in the order they are reported: the list the
// guide's table of checks is checked against.
extern const char* const moduleCheckKinds[];
extern const std::size_t moduleCheckKindCount;

struct LintInput {
    const CellTally& tally;
    const ModuleImage& image;
    const ModuleLayout& layout;
    const EditionProfile& edition;
    const TrackerTiming& timing;  // the module as a tracker plays it
    double engineSeconds;         // one pass as the player plays the converted song; below 0 for a module not converted
};

struct ModuleLint {
    std::vector<LintFinding> findings;  // the kinds that occur, in the order of moduleCheckKinds
    double trackerSeconds = 0;          // one pass as a tracker plays the module
    bool trackerPassEnds = true;        // false when the pass was cut at timedRowLimit
};

ModuleLint lintModule(const LintInput& input);
