// What an XM module holds that the conversion loses or that surprises a
// musician, from the tally the conversion kept of its cells: each kind
// with a count and its first places as trackers show them.
#pragma once

#include <string>
#include <vector>

#include "cell_tally.h"
#include "module_check.h"

struct LintFinding {
    std::string kind;                 // what was found
    long count = 0;
    std::vector<std::string> places;  // the first few, "pattern 0c row 1f channel 3" and the like
    long unlisted = 0;                // the findings the places leave out
};

// The findings of every kind that occurs, in a fixed order of kinds. The
// order table is read from image.
std::vector<LintFinding> lintModule(const CellTally& tally, const ModuleImage& image, const ModuleHeader& header);
