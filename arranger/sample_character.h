// What a sample sounds like when a note plays it, as far as telling a
// tone from a drum and one drum from another needs: whether it loops, how
// long it lasts, how clearly it repeats a period (a pitch) and how bright
// it is. Each instrument becomes tone or drum by its sample's character,
// and a drum the nearest of the player's eight.
#pragma once

#include <string>

#include "module_instruments.h"

struct SampleCharacter {
    bool sounds = false;  // it has frames that are not all silence
    bool looped = false;
    double seconds = 0;      // its length at the note
    double periodic = 0;     // 0 to 1: how closely the sound repeats its best period
    double brightness = 0;   // its zero crossings a second, halved: near the pitch of a tone, high for noise
};

SampleCharacter characterOf(const ModuleSample& sample, int note);

enum class Role { Silent, Tone, Drum };

// How periodic a sound must be to count as pitched.
constexpr double pitchedAbove = 0.66;

// Pitched or looped is tone; short, unlooped and noisy is drum, and so is
// a short low thump (a kick); a sample of no sound is silent.
Role roleOf(const SampleCharacter& character);

// The player's drum nearest the sound, 0 to 7 in the player's order: kick,
// snare, closed hat, open hat, low tom, mid tom, high tom, crash.
int nearestDrum(const SampleCharacter& character);

// The semitones a note of the sample sounds above its name as a tracker
// plays it, and where they were found: for a short loop, which holds the
// sound once the attack is over, the pitch of the loop's cycles; else the
// sound's own fundamental where it is clear and lies more than a quarter
// semitone from the relative note and fine-tune; else those. A loop's or
// a sound's pitch is taken within half an octave of the relative note.
enum class PitchSource { Named, Loop, Sound };

struct SamplePitch {
    double semitones;
    PitchSource source;
};

SamplePitch pitchOffsetOf(const ModuleSample& sample);

// The player's drum named in a sample's or instrument's name ("kick",
// "snare", "hat" ...), drumCount for a drum of no kind ("perc", "drum"),
// -1 for none; and whether a name says tone ("bass",
// "lead", "pad" ...).
int drumOfName(const std::string& name);
bool toneOfName(const std::string& name);

// How a sound's role was decided, as the report says it.
enum class RoleReason { Sound, Name, ManyPitches, OnePitch, Looped };

struct RoleDecision {
    Role role;
    int drum;  // 0 to 7 for a drum
    RoleReason reason;
};

// An instrument that plays this many pitches of a sample or more plays a
// tone with it.
constexpr int manyPitches = 4;

// The role from what the notes do as well as from the sound: a name that
// says a drum, for a sample played at one or two pitches; many pitches of
// a pitched or looped sound, or a name that says tone; a loop; one pitch of a short unlooped sample
// (a hit); and else the sound (roleOf).
RoleDecision decideRole(const SampleCharacter& character, int pitches, const std::string& sampleName,
                        const std::string& instrumentName);
