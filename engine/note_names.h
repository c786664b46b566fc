// The names of notes as trackers show them: a semitone's two characters
// ("C-", "F#") and the octave's digit. The drum keys, the report, the roll,
// the checks and the XM writer all name notes from here.
#pragma once

#include <string>

constexpr const char* semitoneNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

// "C-4", "F#2": an XM note (1 to 96) as trackers name it.
inline std::string xmNoteName(int note) { return semitoneNames[(note - 1) % 12] + std::to_string((note - 1) / 12); }

// A pitch in semitones numbered as MIDI numbers them, named as the tracker
// names the XM note that converts to it: the engine plays XM's C-4 at about
// 1060 Hz, two octaves above concert pitch, so MIDI's 60 is "C-2".
inline std::string pitchName(int pitch) { return semitoneNames[pitch % 12] + std::to_string(pitch / 12 - 3); }

// The pitch of an XM note (1 is C-0).
constexpr int xmNotePitch(int note) { return note + 35; }
