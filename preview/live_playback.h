// korvelplay --play: the song through the sound server as it renders, by
// PulseAudio's simple API (also what PipeWire serves): a blocking write
// paces the rendering, so no thread or callback of ours is needed. On a
// terminal, one status line on errors shows the order position, pattern,
// row and time heard, rewritten in place. Ctrl-C (or SIGTERM) stops the
// sound at once, dropping what the server still holds, and clears the line.
#pragma once

#include <cstdio>
#include <string>

#include "listening.h"
#include "song.h"

enum class Playback { Played, Stopped, Failed };

// Plays loops passes at rate samples a second, what listening silences
// silent. On Failed, error says why, in a few words: the server's reason.
Playback playSong(const Song& song, int rate, int loops, const Listening& listening, std::FILE* errors,
                  std::string& error);
