// Tells whether a text consists only of the line forms of a song source:
// "module", the order list with one ".loop" and its terminator, then
// blocks of a ".pNN" label (numbered from 0 in turn), a tempo word, row
// lines and an end-of-pattern marker.
#pragma once

#include <string>

bool isSongSource(const std::string& text);
