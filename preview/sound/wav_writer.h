// The rendered song as a WAV file of our own making: a 44-byte RIFF
// header (a PCM "fmt " chunk, 16-bit mono) and the samples in one "data"
// chunk, little-endian: the same bytes libsndfile writes for that format,
// made without it, so the web page writes them too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "listening.h"
#include "song.h"

constexpr std::size_t wavHeaderSize = 44;

// The header of a WAV holding samples 16-bit mono samples at rate; the
// samples must fit its 32-bit sizes (see audioFormatFor).
std::array<std::uint8_t, wavHeaderSize> wavHeader(std::int64_t samples, int rate);

// Writes count samples little-endian; false when the stream refused them.
bool writeWavSamples(std::FILE* out, const std::int16_t* samples, std::size_t count);

// Renders the song onto out as a WAV. Gives an error text, empty on
// success; the caller still closes the stream and checks that close.
std::string writeWav(std::FILE* out, const Song& song, int rate, int loops,
                     const std::function<void(double done)>& progress, const Listening& listening = {});
