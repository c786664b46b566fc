// korvelplay's --play and --watch, after the first run has printed the
// report and written the files: plays the song; with --watch reads it
// again whenever its file changes (file_watch.h), prints the lines of the
// report that went away and appeared, and plays on with the new song from
// the order position playing (live_playback.h). An error reading it keeps
// the last good song; so does anything but a regular file put in its
// place, which is not read.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "listening.h"
#include "live_playback.h"
#include "song.h"

struct ListenRequest {
    std::string song;  // the song's file
    bool play, watch;
    int loops;
    Listening listening;
    SoundStream* sound;  // open with --play, before the outputs were written
};

// reread reads the song again from in, which it closes, into song and its
// report into report, or prints its error and gives false. Gives the exit
// status: 0, 1 after an error, 130 when Ctrl-C stopped --play; --watch
// without --play runs until a signal ends it.
int listen(const ListenRequest& request, const Song& first, const std::string& firstReport, std::FILE* console,
           std::FILE* errors, const std::function<bool(std::FILE* in, Song& song, std::string& report)>& reread);
