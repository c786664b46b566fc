// Writes korvelplay's planned outputs whole, ready to be placed together:
// the audio rendered, the roll drawn in one walk through the song however
// many pages it has, the tape as laid out.
#pragma once

#include <cstdio>
#include <vector>

#include "listening.h"
#include "output_plan.h"
#include "piano_roll.h"
#include "playing_tape.h"
#include "run_context.h"
#include "song.h"

// What the outputs are made from.
struct Made {
    const Song& song;
    const Listening& listening;
    const RollLayout& roll;  // the roll's pages follow each other in the plan
    const PlayingTape& tape;
    int rate, loops;
};

// Gives 0, or 1 after printing the error on errors, with nothing placed.
// A progress line goes to errors while the audio renders, when it is a
// terminal.
int writeOutputs(const std::vector<Output>& outputs, const Made& made, const RunContext& context, std::FILE* errors);

// The lines that say where each output went, after a blank line.
void listOutputs(std::FILE* console, const std::vector<Output>& outputs, std::size_t rollPages);
