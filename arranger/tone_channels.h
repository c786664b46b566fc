// The arrangement's channels: the module's channels whose tones take the
// eight tone lanes, those asked for or the eight busiest, in their order.
#pragma once

#include <vector>

#include "arrangement.h"
#include "sound_roles.h"

// Sets result's kept channels and the tone channels it drops.
void chooseToneChannels(const SoundTable& sounds, const TrackerWalk& walk, PatternCells& cells,
                        const std::vector<int>& asked, Arrangement& result);

// The lane of channel in the kept channels, -1 where it is not kept.
int laneOfChannel(const std::vector<int>& kept, int channel);
