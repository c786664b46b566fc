// What the Korvel player writes to the beeper, computed from the song data
// with the player's own timing (player/korvel_player.asm), not by running
// it: every change of the beeper bit, at its T-state from the player's first
// OUT, 3,500,000 T-states a second. Pulled in blocks, so that memory stays
// the same for any song length and any number of loops.
//
// Timing, as the player keeps it (player_timing.h): a plain frame of 1100 T
// is eight channel slots of 112 T, each sounding one channel, and a control
// slot of 204 T that sounds the drum; a row starts with an apply frame five
// times as long, whose slots take the row's values. A row starts at the
// first frame boundary at or after its exact time: for a row whose exact
// start is E row steps (E = units / 44, in units of 1/560000 s; a unit is
// 6.25 T), at T = 1100 * ceil(E / 4). Rows shorter than the apply frame
// (tempo words below 276) last 20 row steps, and E counts them so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "listening.h"
#include "player_timing.h"
#include "song.h"

struct BeeperEdge {
    std::uint64_t tstate;
    std::uint8_t level;  // 0 or 1
};

// One tone channel as the player holds it: the operands its slot code
// carries.
struct PlayerChannel {
    std::uint8_t value;   // the note value it plays
    std::uint8_t mask;    // 1 for a note, 0 for silence: what a period's end turns
    std::uint8_t level;
    std::uint16_t counter;  // in 1/256 of a frame
    std::uint16_t period;   // 16 v, v raised by octaves to 16 and up
};

// A row as the player reads it from the bytes.
struct PlayerRow {
    std::size_t values;   // offset of its eight values in BeeperSignal::bytes, or noValues
    int drum;             // 0 to 7, or -1
    std::int64_t steps;   // its length in row steps, at least shortestRowSteps
};

// The walk through the song and the player's state; only the functions
// below touch it.
struct BeeperSignal {
    const Song* song;
    int loops;
    Listening listening;  // a silenced channel's slot, and a silenced drum's, write 0
    std::vector<std::uint8_t> bytes;        // every pattern as assembled, in source order
    std::vector<std::size_t> patternStart;  // where each pattern's tempo word is in bytes
    std::vector<std::uint8_t> drums[8];     // each drum's steps, the player's own table
    int pass;
    std::size_t position;   // the order position playing
    std::size_t readAt;     // the next row's first byte in bytes
    bool emptyRow;          // the last row read was a pattern without rows
    std::int64_t rowSteps;  // the pattern's row length
    bool ended;             // no row follows (or the player ran past the song data)

    std::array<PlayerChannel, 8> channels;
    std::size_t drum;       // the playing drum, 8 for none
    std::size_t drumStep;   // its next step
    std::uint8_t drumLevel; // what the control slot sounds
    std::int64_t rowTime;   // row steps from the end of the frame to the next row's exact start
    bool applyNext;         // the next frame applies a row
    PlayerRow next;         // that row
    std::uint64_t frameStart;
    std::uint64_t end;      // the T-state the signal stops at
    std::uint8_t port;      // the beeper bit as last written
    std::array<BeeperEdge, 9> pending;  // a frame's edges not yet handed out
    std::size_t pendingFirst, pendingCount;
};

constexpr std::size_t noValues = static_cast<std::size_t>(-1);

// loops passes as forEachPlayedPattern walks them: the order list once,
// from the listening's first position, then the loop section again.
BeeperSignal startSignal(const Song& song, int loops, const Listening& listening = {});

// Up to max more edges into into; 0 at the end of the signal.
std::size_t nextEdges(BeeperSignal& signal, BeeperEdge* into, std::size_t max);

// The T-state at which the signal ends: the end of the last row played.
std::uint64_t signalLength(const Song& song, int loops);

// The T-state at which the player starts a row whose exact start is units
// (1/560000 s) from the song's start, for songs whose tempo words are all
// 276 or more.
std::uint64_t rowStartTstate(std::int64_t units);
