/*
 * Measures a sample's first frames as they would sound at a given note, then sorts the result by
 * fixed thresholds. characterOf turns the note into a frame rate, so length, brightness and
 * periodicity all shift with the note. roleOf and nearestDrum read only the SampleCharacter it
 * fills, never the frames.
 */
#include "sample_character.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double c4Rate = 8363.0;  // frames a second of a sample played at C-4
constexpr int c4Note = 49;

// The frames looked at: from a little after the attack, some 50 ms.
constexpr double skippedSeconds = 0.005;
constexpr double windowSeconds = 0.05;

}  // namespace

SampleCharacter characterOf(const ModuleSample& sample, int note) {
    SampleCharacter character;
    character.looped = sample.looped;
    // Twelve semitones double the rate: note 61 with no tuning gives 16726 frames a second.
    const double rate = c4Rate * std::pow(2.0, (note - c4Note + sample.relativeNote + sample.fineTune / 128.0) / 12.0);
    character.seconds = sample.frames / rate;
    const std::vector<float>& sound = sample.sound;
    double energy = 0;
    for (const float value : sound) energy += value * value;
    // The threshold is a mean square of about 1e-6; the added 1 keeps it above zero for an empty
    // sound.
    character.sounds = energy > 1e-6 * static_cast<double>(sound.size() + 1);
    if (!character.sounds) return character;

    // Skipping at most a quarter leaves a very short sound most of its frames.
    const std::size_t first = std::min(sound.size() / 4, static_cast<std::size_t>(skippedSeconds * rate));
    const std::size_t length = std::min(sound.size() - first, static_cast<std::size_t>(windowSeconds * rate) + 2);
    const float* window = sound.data() + first;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < length; ++i) crossings += (window[i - 1] < 0) != (window[i] < 0);
    character.brightness = length > 1 ? static_cast<double>(crossings) / 2.0 * rate / static_cast<double>(length) : 0;

    // The best normalised autocorrelation over periods of 30 Hz to 4 kHz
    // that fit twice in the window.
    const std::size_t shortest = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 4000.0));
    // At 8363 Hz the window is 420 frames, so half of it, 210 frames or about 40 Hz, is the
    // tighter bound.
    const std::size_t longest = std::min(length / 2, static_cast<std::size_t>(rate / 30.0));
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        double product = 0, a = 0, b = 0;
        for (std::size_t i = 0; i + lag < length; ++i) {
            product += window[i] * window[i + lag];
            a += window[i] * window[i];
            b += window[i + lag] * window[i + lag];
        }
        // A silent stretch would divide by zero; negative correlations leave the starting 0.
        if (a > 0 && b > 0) character.periodic = std::max(character.periodic, product / std::sqrt(a * b));
    }
    return character;
}

Role roleOf(const SampleCharacter& character) {
    // Must come first: a silent sample keeps periodic at 0 and would otherwise pass for noise.
    if (!character.sounds) return Role::Silent;
    if (character.looped) return Role::Tone;
    const bool noisy = character.periodic < pitchedAbove;
    const bool thump = character.seconds < 0.3 && character.brightness < 150;
    return (noisy && character.seconds < 2.0) || thump ? Role::Drum : Role::Tone;
}

int nearestDrum(const SampleCharacter& character) {
    enum { kick, snare, closedHat, openHat, lowTom, midTom, highTom, crash };
    const double bright = character.brightness;
    if (bright < 250) return kick;
    if (character.periodic >= 0.45 && bright < 1000) return bright < 400 ? lowTom : bright < 650 ? midTom : highTom;
    if (bright >= 5000) return character.seconds < 0.15 ? closedHat : character.seconds < 0.6 ? openHat : crash;
    // Left here are sounds from 250 up to 5000 that no tom took.
    return character.seconds > 0.8 && bright > 3000 ? crash : snare;
}
