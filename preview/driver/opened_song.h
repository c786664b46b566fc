// A song opened as korvelplay and the page open one: from its file, an XM
// module converted as the edition asked converts it, or a song source
// (of the edition its end markers say); with korvelplay's report of it, or
// the error korvelplay prints. The one path both front ends take.
#pragma once

#include <cstdio>
#include <string>

#include "edition_profile.h"
#include "song.h"

struct OpenedSong {
    int status = 0;      // 0, or the exit status of the error: 2 for a module without an edition, else 1
    std::string error;   // the error's text, to follow "korvelplay: error: "
    bool module = false;
    Song song;
    std::string report;  // what korvelplay --no-audio prints: the song's report, and a module's checks;
                         // for a module of fewer than eight channels, refused, its checks alone
};

// Reads in to its end; name stands for the file in messages, as shown.
// asked is the edition the user named, or null; a module needs one, and a
// song source's end markers must agree with it. songSource, when given,
// takes a module's song source as xm2korvel writes it, from the same pass.
OpenedSong openSong(std::FILE* in, const std::string& name, const EditionProfile* asked,
                    std::FILE* songSource = nullptr);
