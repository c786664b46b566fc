// Whether two songs are the same song, field by field, with the first
// difference named by the test that fails.
#pragma once

#include "song.h"

void expectSameSong(const Song& a, const Song& b);
