// The arrangement's cuts: the rows cut into pieces of one speed and BPM,
// each with the tempo word nearest its rows' time, and, where the song
// would not fit, patterns played at their mean tempo.
#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "song_assembly.h"

// The speed and BPM of each word's steps asked for so far, by the steps
// and the speed and BPM preferred.
using TempoCache = std::map<std::array<int, 3>, std::pair<int, int>>;

// What fitting the song needs at every trial.
struct Fitting {
    const TrackerWalk& walk;
    const Roles& roles;
    long limit;  // the song data's bytes at most
    TempoCache& cache;
};

bool holdable(int speed, int bpm);

// Whether the song fits the order list and the limit.
bool fits(const Assembled& out, long limit);

// The rows cut into pieces, each original pattern marked in atMean at its
// mean tempo, and assembled.
SongPlan planOf(std::vector<FlatRow> rows, const std::vector<bool>& atMean, Fitting& fitting);

// Marks patterns to play at their mean, those with the most cuts first,
// until the song fits or none is left; counts the cuts into result.
void fitByMeans(std::vector<bool>& atMean, SongPlan& plan, Fitting& fitting, Arrangement& result);

// Each pattern at its mean: its speed and BPM, and the time it loses
// against its own rows.
std::vector<MeanTempo> meanTemposOf(const std::vector<bool>& atMean, const SongPlan& plan, const TrackerWalk& walk);
