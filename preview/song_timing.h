// The song's time, from the converter's own tables: a note value v is a
// period of v steps of 11/280000 s, a row lasts (tempo word - 256) steps of
// 11/140000 s. Times are counted exactly, in units of 1/560000 s, in which
// half a note period (5.5 v steps) and a row step are whole numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song.h"

constexpr std::int64_t unitsPerSecond = 560000;
constexpr std::int64_t unitsPerRowStep = 44;        // 11/140000 s
constexpr std::int64_t unitsPerHalfNoteStep = 11;   // half of 11/280000 s

// A row's length; a tempo word of 256 or less gives none.
std::int64_t rowUnits(std::uint16_t tempoWord);

std::int64_t patternUnits(const SongPattern& pattern);

// The patterns in play order: the order list once, then the loop section
// (from the loop position to the end) loops - 1 more times. Order positions
// naming a pattern the song does not have are skipped.
std::vector<const SongPattern*> playSequence(const Song& song, int loops);

// The length of patterns played one after another.
std::int64_t sequenceUnits(const std::vector<const SongPattern*>& sequence);

// The length of the order positions from first to the end, once.
std::int64_t sectionUnits(const Song& song, int first);

// The sample nearest a time, at rate samples a second.
std::int64_t sampleAt(std::int64_t units, int rate);

// M:SS.mmm, rounded to the millisecond.
std::string formatDuration(std::int64_t units);

// A note value's frequency in hertz: 280000 / (11 v).
double noteFrequency(int value);

// The pitch a note value sounds nearest to, in semitones numbered as MIDI
// numbers them; and a pitch's name as the tracker names the note that
// converts to it (the engine plays XM's C-4 at about 1060 Hz, two octaves
// above concert pitch), such as "C-4" or "F#2".
int notePitch(int value);
std::string pitchName(int pitch);

// The pitch of an XM note (1 is C-0).
constexpr int xmNotePitch(int note) { return note + 35; }
