// What an XM module holds that the conversion loses or that surprises a
// musician, found from the module itself, each kind with a count and its
// first places as trackers show them.
#pragma once

#include <string>
#include <vector>

#include "edition_profile.h"
#include "module_check.h"

struct LintFinding {
    std::string kind;                 // what was found
    long count = 0;
    std::vector<std::string> places;  // the first few, "pattern 0c row 1f channel 3" and the like
    long unlisted = 0;                // the findings the places leave out
};

// The findings of every kind that occurs, in a fixed order of kinds.
std::vector<LintFinding> lintModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile);

// Where a cell stands, as trackers show it: pattern and row in hex, channel from 1.
std::string trackerPlace(int pattern, int row, int channel);
