// Rows split into rows of fewer ticks: a pattern at its mean tempo keeps
// its swing where the song still fits, and arpeggios, retriggers, note
// delays and the rests before repeated notes are written out.
#pragma once

#include <vector>

#include "melodic_lines.h"
#include "pattern_cuts.h"

// A note struck again at the value it holds: the engine would hold it on,
// so a key off in the row before, where that row is free, gives it a rest
// to be heard again after; where it is not, a rest at that row's end,
// where its pattern is split. A new order position starts silent, so a
// note there is heard as it is.
void restBeforeRepeats(std::vector<FlatRow>& rows, Arrangement& result);

// Splits what fits of the plan's patterns, those at their mean first;
// splits is false where only those may be.
void splitPatterns(std::vector<bool>& atMean, SongPlan& plan, Fitting& fitting, const PlayableNotes& playable, bool splits,
                   Arrangement& result);
