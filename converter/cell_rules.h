// An edition's reading of a cell as tables, built once a conversion: the
// role of each instrument, the kind of each note, the drum code each note
// chooses, and what a cell of each role and kind shows to the module
// checks. The conversion's pass over the cells looks these up rather than
// work them out for each cell.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "edition_profile.h"
#include "module_reader.h"
#include "note_table.h"

// What the module checks count, one bit each: a tone note past the eighth
// channel, a note of an instrument the edition neither plays nor drums, a
// drum-instrument note off the drum keys, a tone note of value 0, a tone
// note the player plays an octave or more lower, and a note past the
// eighth channel that plays no drum.
enum CellFinding : std::size_t {
    ToneBeyondEight,
    IgnoredInstrument,
    DrumOffKeys,
    SilentNote,
    PlayedLower,
    LateNonDrum,
    cellFindingCount
};
constexpr unsigned toneInPlay = 1u << cellFindingCount;  // a tone note in the first eight channels

constexpr int lowestPlayedValue = 16;  // the player plays smaller values an octave or more lower

// The columns of CellRules::playedLower for each note: a fine-tune's
// parameter, E50 to E5F, by its low nibble, then the note without one.
constexpr std::size_t fineTuneColumns = 17;
constexpr std::size_t noFineTune = 16;

struct CellRules {
    std::array<std::uint8_t, 256> roleIndex;       // 4 times the role: 0 neither, 1 tone, 2 drum
    std::array<std::uint8_t, 256> noteKind;        // 0 no note, 1 a note of value 0, 2 another note, 3 a drum key
    std::array<std::array<std::uint8_t, 12>, 2> shows;  // by later channel, then role index + note kind
    std::array<std::uint8_t, 256> drumCodeOfNote;  // the code a drum-instrument note chooses, 0 for none
    // By note byte times fineTuneColumns plus the column: 1 where a tone
    // note that sounds gets a value below lowestPlayedValue, fine-tune and
    // bounds included, as the converter writes it.
    std::array<std::uint8_t, 256 * fineTuneColumns> playedLower;
};

inline CellRules cellRulesOf(const EditionProfile& profile, const NoteValueTable& notes) {
    CellRules rules{};
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        const int role = isToneInstrument(profile, byte) ? 1 : byte == profile.drumInstrument ? 2 : 0;
        rules.roleIndex[byte] = static_cast<std::uint8_t>(4 * role);
        const int key = drumKeyIndex[byte];
        rules.noteKind[byte] = !isNote(byte) ? 0 : key >= 0 ? 3 : notes[byte - 1u] == 0 ? 1 : 2;
        // No edition has a drum code of 0, which stands for none.
        rules.drumCodeOfNote[byte] = key >= 0 ? profile.drumCodes[static_cast<std::size_t>(key)] : 0;
        const int entry = isNote(byte) ? notes[byte - 1u] : 0;
        for (std::size_t column = 0; column < fineTuneColumns && entry != 0; ++column) {
            const int shift = static_cast<int>(column) - 8;
            const int value = column == noFineTune ? entry : std::clamp(entry + shift, profile.noteFloor, profile.noteCeiling);
            rules.playedLower[byte * fineTuneColumns + column] = value < lowestPlayedValue;
        }
    }
    for (std::size_t late = 0; late < 2; ++late)
        for (unsigned role = 0; role < 3; ++role)
            for (unsigned kind = 1; kind < 4; ++kind) {
                const bool tone = role == 1, drum = role == 2;
                unsigned shows = 0;
                if (tone && late) shows |= 1u << ToneBeyondEight;
                if (role == 0) shows |= 1u << IgnoredInstrument;
                if (drum && kind != 3) shows |= 1u << DrumOffKeys;
                if (tone && !late && kind == 1) shows |= 1u << SilentNote;
                if (late && !(drum && kind == 3)) shows |= 1u << LateNonDrum;
                if (tone && !late) shows |= toneInPlay;
                rules.shows[late][4 * role + kind] = static_cast<std::uint8_t>(shows);
            }
    return rules;
}
