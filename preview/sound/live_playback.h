// korvelplay --play: the song through the sound server as it renders, by
// PulseAudio's simple API (also what PipeWire serves): a blocking write
// paces the rendering, so no thread or callback of ours is needed. On a
// terminal, one status line on errors shows the order position, pattern,
// row and time heard, rewritten in place and cut to the terminal's width.
// Ctrl-C (or SIGTERM) stops the sound at once, dropping what the server
// still holds, and clears the line; when the server does not answer (it is
// stopped), the program ends a quarter of a second after the signal all
// the same, with status 130: by then every output is in place.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "listening.h"
#include "song.h"

enum class Playback { Played, Stopped, Failed };

// A playback stream open on the sound server. It is opened before the
// outputs are written, so that a run that cannot play places none of them.
struct SoundStream;
struct SoundStreamClose {
    void operator()(SoundStream* stream) const;
};
using OpenSoundStream = std::unique_ptr<SoundStream, SoundStreamClose>;

// Connects to the sound server and opens a stream of rate samples a
// second; null, with error saying why in a few words, when it cannot.
OpenSoundStream openSoundStream(int rate, std::string& error);

// For --watch: whether the song's file has changed, waiting up to the
// milliseconds given (0 between blocks of sound); and the song read again,
// or null to go on with the one playing. A song given stays as it is until
// the next is asked for.
struct SongChanges {
    std::function<bool(int milliseconds)> changed;
    std::function<const Song*()> reload;
};

// Plays loops passes into stream, what listening silences silent. On
// Failed, error says why, in a few words: the server's reason. With
// changes, a new song goes on from the order position playing (the first
// where it has fewer), and once the song ends it waits for the next change
// and plays that from the listening's position, until Ctrl-C.
Playback playSong(SoundStream& stream, const Song& song, int loops, const Listening& listening, std::FILE* errors,
                  std::string& error, const SongChanges* changes = nullptr);
