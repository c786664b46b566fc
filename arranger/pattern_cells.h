// The module's pattern cells, each pattern decoded once when first played.
#pragma once

#include <vector>

#include "module_check.h"

struct PatternCells {
    const ModuleImage& image;
    const ModuleLayout& layout;
    std::vector<std::vector<PatternCell>> decoded;

    PatternCells(const ModuleImage& moduleImage, const ModuleLayout& moduleLayout)
        : image(moduleImage), layout(moduleLayout), decoded(moduleLayout.patterns.size()) {}

    // A row's cells, one per channel: the rows that start before the
    // data's end, whole; null for the rows after.
    const PatternCell* row(int pattern, int row);
};
