// Modules made to a size, for the robustness tests and the benchmarks.
#pragma once

#include "xm_module_writer.h"

// patterns patterns of 256 rows and 32 channels, every cell unpacked and
// holding a note, an instrument and an effect (256 patterns: about 10 MB).
XmModule largestModule(int patterns = 256);

// A module as trackers save them: 20 patterns of 64 rows and 8 channels,
// packed cells, about a third of them holding notes.
XmModule typicalModule();

// A module whose header declares 65,535 patterns of which only the first
// few are stored.
XmModule truncatedManyPatternModule();
