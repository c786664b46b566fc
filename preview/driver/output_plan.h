// korvelplay's plan of outputs: which files a run writes, named before the
// song is read, each checked against the song and the others before
// anything is written. A long piano roll takes a file a page.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class OutputKind { Audio, Roll, Tape };

struct Output {
    OutputKind kind;
    const char* what;      // as the listing names it: "the audio"
    std::string path;
    std::size_t page = 0;  // the roll's page it holds
};

// What the command line names: empty for an output not asked for.
struct OutputNames {
    std::string audio, roll, tape;
};

// The outputs in the order they are written and listed: the audio, the
// roll, the tape.
std::vector<Output> planOutputs(const OutputNames& names);

// SONG with its extension replaced by .wav, beside it.
std::string defaultAudioName(const std::string& song);

// The name of page number (from 1) of a roll of several: "roll.svg" gives
// "roll-2.svg".
std::string pageName(const std::string& roll, std::size_t number);

// The plan with its roll drawn in pages, one output each, named after it.
void pageTheRoll(std::vector<Output>& outputs, std::size_t pages);

// Refuses an output that names a folder or the song, or a file another
// output names, following links; one pass, each name looked at once.
// Gives 0, or the status of the error it printed on errors.
int checkOutputNames(const std::vector<Output>& outputs, const std::string& song, std::FILE* errors);
