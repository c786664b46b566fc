// What a sample sounds like when a note plays it, as far as telling a
// tone from a drum and one drum from another needs: whether it loops, how
// long it lasts, how clearly it repeats a period (a pitch) and how bright
// it is. Each instrument becomes tone or drum by its sample's character,
// and a drum the nearest of the player's eight.
#pragma once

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
