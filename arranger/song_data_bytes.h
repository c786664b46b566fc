// The bytes the song data takes, as the converter writes it.
#pragma once

#include "xm_module_writer.h"

struct Assembled;

// A pattern's: its tempo word, each row's eight values and drum byte, the end marker.
long patternBytes(const XmPattern& pattern);
long assembledBytes(const Assembled& out);
// A module's as the converter writes it: the order list, and each
// pattern's tempo word, rows and end marker.
long songDataBytes(const XmModule& module);
