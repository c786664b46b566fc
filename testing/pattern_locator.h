// Where a pattern stands in a module the tests made, found by walking the
// headers before it, apart from the converter's own walk of the module.
#pragma once

#include "module_reader.h"

// Pattern p, found by walking the headers of patterns 0 to p - 1.
PatternLocation locatePattern(const ModuleImage& image, int pattern);
