// The rendered song in an audio file: 16-bit mono PCM, WAV (RF64 when the
// song would pass the 4 GiB a WAV can hold), or FLAC, written onto a stream
// the run context created: WAV by wav_writer.h, the others through
// libsndfile's virtual I/O.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "listening.h"
#include "song.h"

enum class AudioFormat { Wav, Rf64, Flac };

// FLAC where the name ends in ".flac", in any case; WAV otherwise.
AudioFormat audioFormatOf(const std::string& path);

// The format that holds samples 16-bit samples: a WAV's sizes are 32 bits,
// so one that would pass 4 GiB is written as RF64, WAV's 64-bit form.
AudioFormat audioFormatFor(AudioFormat named, std::int64_t samples);

// Renders the song onto out in that format. Gives an error text, empty on
// success; the caller still closes the stream and checks that close.
std::string writeAudio(std::FILE* out, AudioFormat format, const Song& song, int rate, int loops,
                       const std::function<void(double done)>& progress, const Listening& listening = {});
