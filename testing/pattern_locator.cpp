/*
 * Reads each header in turn, since one pattern's end gives the next one's start.
 */
#include "pattern_locator.h"

PatternLocation locatePattern(const ModuleImage& image, int pattern) {
    PatternLocation location = readPatternHeader(image, firstPatternOffset(image));
    for (int p = 0; p < pattern; ++p) location = readPatternHeader(image, location.dataEnd);
    return location;
}
