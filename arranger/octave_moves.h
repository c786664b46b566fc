// The arrangement's octaves: each kept channel's line moved by whole
// octaves to where the player plays it (melodic_lines.h), and its notes
// placed in the rows.
#pragma once

#include "arranged_rows.h"
#include "melodic_lines.h"

// Counts the moves into result.
void placeOctaves(const std::vector<Strike>& strikes, const PlayableNotes& playable, std::vector<FlatRow>& rows,
                  Arrangement& result);
