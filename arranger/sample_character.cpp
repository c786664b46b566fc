#include "sample_character.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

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
    const double rate = c4Rate * std::pow(2.0, (note - c4Note + sample.relativeNote + sample.fineTune / 128.0) / 12.0);
    character.seconds = sample.frames / rate;
    const std::vector<float>& sound = sample.sound;
    double energy = 0;
    for (const float value : sound) energy += value * value;
    character.sounds = energy > 1e-6 * static_cast<double>(sound.size() + 1);
    if (!character.sounds) return character;

    const std::size_t first = std::min(sound.size() / 4, static_cast<std::size_t>(skippedSeconds * rate));
    const std::size_t length = std::min(sound.size() - first, static_cast<std::size_t>(windowSeconds * rate) + 2);
    const float* window = sound.data() + first;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < length; ++i) crossings += (window[i - 1] < 0) != (window[i] < 0);
    character.brightness = length > 1 ? static_cast<double>(crossings) / 2.0 * rate / static_cast<double>(length) : 0;

    // The best normalised autocorrelation over periods of 30 Hz to 4 kHz
    // that fit twice in the window.
    const std::size_t shortest = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 4000.0));
    const std::size_t longest = std::min(length / 2, static_cast<std::size_t>(rate / 30.0));
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        double product = 0, a = 0, b = 0;
        for (std::size_t i = 0; i + lag < length; ++i) {
            product += window[i] * window[i + lag];
            a += window[i] * window[i];
            b += window[i + lag] * window[i + lag];
        }
        if (a > 0 && b > 0) character.periodic = std::max(character.periodic, product / std::sqrt(a * b));
    }
    return character;
}

Role roleOf(const SampleCharacter& character) {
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
    return character.seconds > 0.8 && bright > 3000 ? crash : snare;
}

namespace {

// Loops up to this long are taken for a few cycles of the sound, whose
// pitch the loop's length gives.
constexpr std::uint32_t longestCycleLoop = 1024;
constexpr int mostLoopCycles = 16;
constexpr double sameCycle = 0.9;  // the loop's circular autocorrelation at a cycle's length
constexpr double c4Hertz = 261.6256;  // the pitch class of C

double circularCorrelation(const float* loop, std::size_t length, std::size_t lag) {
    double product = 0, energy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        product += loop[i] * loop[(i + lag) % length];
        energy += loop[i] * loop[i];
    }
    return energy > 0 ? product / energy : 0;
}

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool letter(char c) { return c >= 'a' && c <= 'z'; }

// Whether text has word at the start of one of its words; whole, where
// whole asks it, so that "bd" is not found in "abdul".
bool holds(const std::string& text, const std::string& word, bool whole = false) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !letter(text[at - 1])) && (!whole || end == text.size() || !letter(text[end]))) return true;
    }
    return false;
}

}  // namespace

double pitchOffsetOf(const ModuleSample& sample) {
    const double named = sample.relativeNote + sample.fineTune / 128.0;
    const std::uint64_t loopEnd = std::uint64_t{sample.loopStart} + sample.loopFrames;
    if (!sample.looped || sample.pingPong || sample.loopFrames < 2 || sample.loopFrames > longestCycleLoop ||
        loopEnd > sample.sound.size())
        return named;
    const float* loop = sample.sound.data() + sample.loopStart;
    const std::size_t length = sample.loopFrames;
    int cycles = 1;
    for (int k = mostLoopCycles; k >= 2; --k) {
        const auto lag = static_cast<std::size_t>(std::lround(static_cast<double>(length) / k));
        if (lag >= 2 && circularCorrelation(loop, length, lag) >= sameCycle) {
            cycles = k;
            break;
        }
    }
    const double hertz = c4Rate * std::pow(2.0, named / 12.0) * cycles / static_cast<double>(length);
    const double sounded = 12.0 * std::log2(hertz / c4Hertz);
    return sounded - 12.0 * std::round((sounded - named) / 12.0);
}

int drumOfName(const std::string& name) {
    enum { kick, snare, closedHat, openHat, lowTom, midTom, highTom, crash };
    const std::string text = lowered(name);
    if (holds(text, "kick") || holds(text, "bassdrum") || holds(text, "bass drum") || holds(text, "bd", true)) return kick;
    if (holds(text, "snare") || holds(text, "snr", true) || holds(text, "sd", true) || holds(text, "clap")) return snare;
    const bool hat = holds(text, "hat") || holds(text, "hihat") || holds(text, "hi-hat") || holds(text, "hh", true);
    if (hat && holds(text, "open")) return openHat;
    if (hat) return closedHat;
    if (holds(text, "tom", true) || holds(text, "toms", true)) return midTom;
    if (holds(text, "crash") || holds(text, "cymbal")) return crash;
    if (holds(text, "perc") || holds(text, "drum")) return drumCount;
    return -1;
}

bool toneOfName(const std::string& name) {
    const std::string text = lowered(name);
    if (drumOfName(name) >= 0) return false;
    for (const char* word : {"bass", "lead", "pad", "string", "piano", "organ", "synth", "chord", "flute", "guitar",
                             "brass", "bell", "arp", "saw", "square", "sine", "choir", "vox"})
        if (holds(text, word)) return true;
    return false;
}

RoleDecision decideRole(const SampleCharacter& character, int pitches, const std::string& sampleName,
                        const std::string& instrumentName) {
    const int byName = drumOfName(sampleName) >= 0 ? drumOfName(sampleName) : drumOfName(instrumentName);
    const int bySound = nearestDrum(character);
    if (!character.sounds) return {Role::Silent, bySound, RoleReason::Sound};
    if (byName >= 0 && pitches <= 2) return {Role::Drum, byName < drumCount ? byName : bySound, RoleReason::Name};
    const bool pitched = character.looped || character.periodic >= pitchedAbove;
    if (pitches >= manyPitches && pitched) return {Role::Tone, bySound, RoleReason::ManyPitches};
    if (byName < 0 && (toneOfName(sampleName) || toneOfName(instrumentName))) return {Role::Tone, bySound, RoleReason::Name};
    if (character.looped) return {Role::Tone, bySound, RoleReason::Looped};
    constexpr double longestHit = 1.0;
    if (pitches == 1 && character.seconds < longestHit) return {Role::Drum, bySound, RoleReason::OnePitch};
    return {roleOf(character), bySound, RoleReason::Sound};
}
