// The rendered song in an audio file: 16-bit mono PCM, WAV, or FLAC when
// the name ends in ".flac", written through libsndfile in blocks and put in
// place whole or not at all.
#pragma once

#include <functional>
#include <string>

#include "song.h"

// Gives an error text, empty on success.
std::string writeAudioFile(const std::string& path, const Song& song, int rate, int loops,
                           const std::function<void(double done)>& progress);
