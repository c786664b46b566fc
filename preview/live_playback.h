// korvelplay --play: the song through the sound server as it renders, by
// PulseAudio's simple API (also what PipeWire serves): a blocking write
// paces the rendering, so no thread or callback of ours is needed. On a
// terminal, one status line on errors shows the order position, pattern,
// row and time heard, rewritten in place. Ctrl-C (or SIGTERM) stops the
// sound at once, dropping what the server still holds, and clears the line.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "listening.h"
#include "song.h"

enum class Playback { Played, Stopped, Failed };

// For --watch: whether the song's file has changed, waiting up to the
// milliseconds given (0 between blocks of sound); and the song read again,
// or null to go on with the one playing. A song given stays as it is until
// the next is asked for.
struct SongChanges {
    std::function<bool(int milliseconds)> changed;
    std::function<const Song*()> reload;
};

// Plays loops passes at rate samples a second, what listening silences
// silent. On Failed, error says why, in a few words: the server's reason.
// With changes, a new song goes on from the order position playing (the
// first where it has fewer), and once the song ends it waits for the next
// change and plays that from the listening's position, until Ctrl-C.
Playback playSong(const Song& song, int rate, int loops, const Listening& listening, std::FILE* errors,
                  std::string& error, const SongChanges* changes = nullptr);
