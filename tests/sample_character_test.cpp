// The sample classifier's measure of how periodic a sound is, against its
// plain definition summed lag by lag, on short sounds of every kind and at
// notes from the lowest to the highest, so that its quicker computation
// is the same measure.
#include "sample_character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The best normalised autocorrelation of the frames from a little after the
// attack, some 50 ms, over the periods of 30 Hz to 4 kHz that fit twice.
double periodicByDefinition(const ModuleSample& sample, int note) {
    const double rate = 8363.0 * std::pow(2.0, (note - 49 + sample.relativeNote + sample.fineTune / 128.0) / 12.0);
    const std::vector<float>& sound = sample.sound;
    const std::size_t first = std::min(sound.size() / 4, static_cast<std::size_t>(0.005 * rate));
    const std::size_t length = std::min(sound.size() - first, static_cast<std::size_t>(0.05 * rate) + 2);
    const std::size_t shortest = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 4000.0));
    const std::size_t longest = std::min(length / 2, static_cast<std::size_t>(rate / 30.0));
    const float* x = sound.data() + first;
    double best = 0;
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        double product = 0, a = 0, b = 0;
        for (std::size_t i = 0; i + lag < length; ++i) {
            product += static_cast<double>(x[i]) * x[i + lag];
            a += static_cast<double>(x[i]) * x[i];
            b += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        if (a > 0 && b > 0) best = std::max(best, product / std::sqrt(a * b));
    }
    return best;
}

ModuleSample sampleOf(std::vector<float> sound, int relativeNote = 0, int fineTune = 0) {
    ModuleSample sample;
    sample.frames = static_cast<std::uint32_t>(sound.size());
    sample.relativeNote = relativeNote;
    sample.fineTune = fineTune;
    sample.sound = std::move(sound);
    return sample;
}

std::vector<float> noise(std::size_t frames) {
    std::vector<float> sound;
    std::uint32_t state = 3;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1103515245u + 12345u;
        sound.push_back(static_cast<float>(static_cast<std::int8_t>(state >> 16)) / 128.0f);
    }
    return sound;
}

// A sine of the given frames a period; with fading, dying away to silence
// over the sound; with silentFrom, silent from that frame on; with
// silentBefore, silent up to that frame.
std::vector<float> sine(std::size_t frames, double period, bool fading, std::size_t silentFrom, std::size_t silentBefore = 0) {
    std::vector<float> sound;
    for (std::size_t i = 0; i < frames; ++i) {
        const double fade = fading ? 1.0 - static_cast<double>(i) / static_cast<double>(frames) : 1.0;
        const bool silent = i >= silentFrom || i < silentBefore;
        sound.push_back(silent ? 0.0f : static_cast<float>(fade * std::sin(2 * M_PI * static_cast<double>(i) / period)));
    }
    return sound;
}

TEST(SampleCharacter, PeriodicIsTheBestNormalisedAutocorrelation) {
    struct Case {
        const char* what;
        ModuleSample sample;
    };
    std::vector<float> square;
    for (int i = 0; i < 3000; ++i) square.push_back(i % 40 < 20 ? 0.7f : -0.7f);
    std::vector<float> click = noise(4000);
    for (std::size_t i = 60; i < click.size(); ++i) click[i] /= 3000.0f;  // a loud start over a murmur
    std::vector<float> chirp;
    for (int i = 0; i < 3000; ++i) chirp.push_back(static_cast<float>(std::sin(1e-4 * i * i)));
    const Case cases[] = {
        {"noise", sampleOf(noise(4000))},
        {"noise, pitched up", sampleOf(noise(4000), 24, 100)},
        {"a square", sampleOf(square)},
        {"a fading sine", sampleOf(sine(3000, 37.3, true, 3000))},
        {"a sine that stops short", sampleOf(sine(3000, 19.0, false, 300))},
        {"a sine after silence", sampleOf(sine(3000, 61.0, false, 3000, 200))},
        {"a chirp", sampleOf(chirp, -12, -60)},
        {"a click, then a murmur", sampleOf(click)},
        {"three frames", sampleOf({0.5f, -0.25f, 0.125f})},
    };
    for (const Case& c : cases)
        for (const int note : {1, 30, 49, 73, 96}) {
            SCOPED_TRACE(std::string(c.what) + ", note " + std::to_string(note));
            const SampleCharacter character = characterOf(c.sample, note);
            ASSERT_TRUE(character.sounds);
            EXPECT_NEAR(character.periodic, periodicByDefinition(c.sample, note), 1e-9);
        }
}

// Silence is not measured, and a sound whose window is all silence has no
// period.
TEST(SampleCharacter, SilenceHasNoPeriod) {
    EXPECT_FALSE(characterOf(sampleOf(std::vector<float>(2000, 0.0f)), 49).sounds);
    const SampleCharacter late = characterOf(sampleOf(sine(4000, 30.0, false, 4000, 3000)), 49);
    EXPECT_TRUE(late.sounds);
    EXPECT_EQ(late.periodic, 0.0);
}

// A sample's pitch as a tracker plays it: a short loop's by its cycles; a
// clear fundamental (a long loop, an unlooped tone, a ping-pong loop), as
// the sound's period gives it, in the octave nearest the relative note;
// the relative note and fine-tune where the sound has no clear period or
// lies within a quarter semitone of them.
TEST(SampleCharacter, PitchIsTheSoundsOwnWhereItIsClear) {
    // A wave of the given period in frames: a sine, a square, or a saw
    // with a strong second harmonic.
    enum Wave { Sine, Square, BrightSaw };
    const auto wave = [](Wave kind, double period, std::size_t frames) {
        std::vector<float> sound;
        for (std::size_t i = 0; i < frames; ++i) {
            const double phase = static_cast<double>(i) / period;
            const double at = phase - std::floor(phase);
            const double value = kind == Sine     ? std::sin(2 * M_PI * phase)
                                 : kind == Square ? (at < 0.5 ? 0.6 : -0.6)
                                                  : 0.4 * (2 * at - 1) + 0.5 * std::sin(4 * M_PI * phase);
            sound.push_back(static_cast<float>(value));
        }
        return sound;
    };
    const auto murmured = [](std::vector<float> sound) {
        const std::vector<float> murmur = noise(sound.size());
        for (std::size_t i = 0; i < sound.size(); ++i) sound[i] += 0.3f * murmur[i];
        return sound;
    };
    const auto looped = [](ModuleSample sample, std::uint32_t start, std::uint32_t frames, bool pingPong) {
        sample.looped = true;
        sample.pingPong = pingPong;
        sample.loopStart = start;
        sample.loopFrames = frames;
        return sample;
    };
    // The semitones above its note's name of a period at the sample's rate,
    // in the octave nearest the relative note.
    const auto semitonesOf = [](double period, int relativeNote, int fineTune) {
        const double named = relativeNote + fineTune / 128.0;
        const double sounded = 12 * std::log2(8363.0 * std::pow(2.0, named / 12) / period / 261.6256);
        return sounded - 12 * std::round((sounded - named) / 12);
    };
    struct Case {
        const char* what;
        ModuleSample sample;
        PitchSource source;
        double semitones;
    };
    const double third = 32.0 / std::pow(2.0, 3.0 / 12);  // a C period of 32 frames, 3 semitones up
    const Case cases[] = {
        {"a long loop 3 semitones up", looped(sampleOf(wave(Sine, third, 9000)), 1000, 8000, false), PitchSource::Sound,
         semitonesOf(third, 0, 0)},
        {"relative note +22, a long loop at C", looped(sampleOf(wave(Square, 114.0, 20000), 22), 0, 20000, false),
         PitchSource::Sound, semitonesOf(114.0, 22, 0)},
        {"an unlooped saw, fine-tuned", sampleOf(wave(BrightSaw, 45.5, 6000), -5, 40), PitchSource::Sound,
         semitonesOf(45.5, -5, 40)},
        {"a ping-pong loop", looped(sampleOf(wave(Sine, 27.3, 3000), 12), 100, 2900, true), PitchSource::Sound,
         semitonesOf(27.3, 12, 0)},
        {"a square in murmur", sampleOf(murmured(wave(Square, 33.7, 8000))), PitchSource::Sound, semitonesOf(33.7, 0, 0)},
        {"a low tone at a high rate", sampleOf(wave(Square, 700.0, 30000), 36), PitchSource::Sound,
         semitonesOf(700.0, 36, 0)},
        {"a short loop of four cycles", looped(sampleOf(wave(Sine, 50.0, 200)), 0, 200, false), PitchSource::Loop,
         semitonesOf(50.0, 0, 0)},
        {"a sine a tenth of a semitone off", sampleOf(wave(Sine, 32.0 / std::pow(2.0, 0.1 / 12), 8000), 0, 0),
         PitchSource::Named, 0.0},
        {"looped noise", looped(sampleOf(noise(8000), 5, -20), 0, 8000, false), PitchSource::Named, 5 - 20 / 128.0},
        {"silence", sampleOf(std::vector<float>(4000, 0.0f), 3), PitchSource::Named, 3.0},
        {"three frames", sampleOf({0.5f, -0.25f, 0.125f}, 1), PitchSource::Named, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SamplePitch pitch = pitchOffsetOf(c.sample);
        EXPECT_EQ(pitch.source, c.source);
        EXPECT_NEAR(pitch.semitones, c.semitones, 0.03);
    }
}

}  // namespace
