// The song's sound as its song data says it, rendered block by block:
// each channel a square wave, each output sample the exact average of the
// mix over its sample period, rows starting at the sample nearest their
// exact time. A drum starts a short burst of noise of its own; the engine's
// player decides the real drum sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "song.h"

// Takes each block of samples; false stops the rendering.
using SampleSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;

// Renders loops passes as forEachPlayedPattern walks them at rate samples a second.
// Gives false when the sink refused a block. progress, when given, is told
// the share done from time to time.
bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress = {});

// The number of samples renderSong gives.
std::int64_t renderedSamples(const Song& song, int rate, int loops);
