// The module of the song source's worked example: 10 channels, order 00 00
// looping to position 1, one pattern of 3 rows with a drum in channel 9, a
// fine-tuned note and a key off.
#pragma once

#include "xm_module_writer.h"

inline XmModule workedExampleModule() {
    XmModule m;
    m.channels = 10;
    m.orders = {0, 0};
    m.restartPosition = 1;
    XmPattern p;
    p.rows = 3;
    setCell(p, 10, 0, 0, {49, 1});
    setCell(p, 10, 0, 1, {49, 2});
    setCell(p, 10, 0, 9, {53, 2});
    setCell(p, 10, 1, 2, {58, 1, 0, 0x0E, 0x5F});
    setCell(p, 10, 2, 0, {97, 0});
    m.patterns = {p};
    return m;
}
