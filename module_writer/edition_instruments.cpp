#include "edition_instruments.h"

#include <string>

namespace {

// A looped square wave of 32 samples: at 8363 Hz it sounds at C-4 when
// the note is C-4, so each note plays at its own pitch.
XmSample squareWave() {
    XmSample sample;
    sample.name = "square wave";
    for (int i = 0; i < 32; ++i) sample.data.push_back(static_cast<std::int8_t>(i < 16 ? 96 : -96));
    sample.loopLength = 32;
    sample.volume = 24;
    return sample;
}

// Looped white noise from a fixed linear congruential sequence, so that
// every run writes the same module; the instrument's envelope makes it a
// short burst.
XmSample noiseBurst() {
    XmSample sample;
    sample.name = "noise burst";
    std::uint32_t state = 1;
    for (int i = 0; i < 1024; ++i) {
        state = state * 1103515245u + 12345u;
        sample.data.push_back(static_cast<std::int8_t>(static_cast<std::uint8_t>(state >> 16)));
    }
    sample.loopLength = 1024;
    sample.volume = 40;
    return sample;
}

}  // namespace

Roles rolesOf(const EditionProfile& profile) {
    std::uint8_t tone = 1;
    while (!isToneInstrument(profile, tone)) ++tone;
    return {tone, profile.drumInstrument};
}

// Instruments 1 up to the drum instrument, each named for the role its
// edition plays it with and its number there, such as "tone (A: 1)".
std::vector<XmInstrument> instrumentsOf(const EditionProfile& profile, char edition) {
    std::vector<XmInstrument> instruments;
    for (int number = 1; number <= profile.drumInstrument; ++number) {
        XmInstrument instrument;
        const auto n = static_cast<std::uint8_t>(number);
        const char* role = n == profile.drumInstrument ? "drum" : isToneInstrument(profile, n) ? "tone" : "unused";
        instrument.name = std::string(role) + " (" + edition + ": " + std::to_string(number) + ")";
        if (n == profile.drumInstrument) {
            instrument.samples.push_back(noiseBurst());
            instrument.volumeEnvelope = {{0, 64}, {2, 40}, {8, 0}};
        } else if (isToneInstrument(profile, n)) {
            instrument.samples.push_back(squareWave());
        }
        instruments.push_back(instrument);
    }
    return instruments;
}

