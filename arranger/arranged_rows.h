// The song as a tracker plays it, remade row by row for the arranged
// module: the records the arrangement's steps pass from one to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "arrangement.h"
#include "module_check.h"
#include "xm_format.h"

constexpr int longestPattern = xm::mostPatternRows;
constexpr int orderSlots = xm::orderTableSize;
// No order list holds more than 256 patterns of 256 rows.
constexpr std::size_t mostRows = static_cast<std::size_t>(orderSlots) * longestPattern;
constexpr std::uint8_t keyOff = xm::keyOff;

// What a cell does to its channel's tone within the row: an arpeggio
// (0xy), a retrigger every x ticks (E9x, Rxy) or a note delayed x ticks
// (EDx).
enum class OrnamentKind : std::uint8_t { None, Arpeggio, Retrigger, Delay };

struct Ornament {
    OrnamentKind kind = OrnamentKind::None;
    std::uint8_t param = 0;  // the arpeggio's xy; the ticks of the others
    // The next row strikes the tone's value again: a rest at the row's end,
    // after any ornament, for that strike to be heard.
    bool restAfter = false;
};

// A row of the song as a tracker plays it, remade: the eight tone lanes,
// the drum, and the tempo it plays at.
struct FlatRow {
    std::array<XmCell, toneChannels> lanes{};
    std::array<XmCell, toneChannels> held{};  // each lane's tone before the row: a note and its fine-tune
    // The tone notes of the row and of held, as indices into the song's
    // strikes, whose notes are placed once every line is known; -1 for none.
    std::array<int, toneChannels> strike{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, toneChannels> heldStrike{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<Ornament, toneChannels> ornaments{};
    int drum = -1;
    int speed = 0;
    int bpm = 0;
    std::size_t walkRow = 0;
    bool startsPosition = false;  // a new order position or the loop's start
};

// A tone note struck in a lane, at the tracker's pitch as an XM note.
struct Strike {
    int lane;
    int pitch;
    bool afterRest;
    Place place;
};

// A piece of the song: rows first to end of the flat rows, at one tempo.
struct Piece {
    std::size_t first;
    std::size_t end;
    int speed;
    int bpm;
};

inline double rowSeconds(int speed, int bpm) { return bpm > 0 ? speed * 2.5 / bpm : 0; }

inline XmCell keyOffCell() { return XmCell{keyOff, 0, 0, 0, 0}; }
