#include "audio_renderer.h"

#include <array>
#include <cmath>
#include <vector>

#include "song_timing.h"

namespace {

constexpr std::size_t blockSamples = 4096;
constexpr std::int64_t drumBurstUnits = timeUnitsPerSecond / 50;  // 20 ms

// One tone channel. Time here counts in units of 1/(560000 rate) s, in which
// a sample lasts 560000 and half a period of value v lasts 11 v rate.
struct Channel {
    std::uint8_t value = 0;   // 0: silent
    std::int64_t half = 0;    // half a period
    std::int64_t phase = 0;   // 0 to 2 half, where in its period the wave stands

    // The integral of the wave (+1 for the first half of a period, -1 for
    // the second) from the period's start to x.
    std::int64_t rise(std::int64_t x) const { return x < half ? x : 2 * half - x; }
};

// Deterministic noise for one of the eight drums: a 16-bit LFSR seeded by
// the drum, stepping at a rate the drum chooses.
struct DrumNoise {
    std::uint16_t state = 1;
    std::int64_t stepUnits = 1;  // how long each noise value holds, in 1/560000 s
    std::int64_t stepsDone = 0;

    explicit DrumNoise(int drum = 0)
        : state(static_cast<std::uint16_t>((static_cast<unsigned>(drum) * 0x9E37u + 0x1234u) | 1u)),
          stepUnits(20 + 12 * drum) {}

    // The noise value (-1 or +1) at time units since the burst began.
    int at(std::int64_t units) {
        for (std::int64_t target = units / stepUnits; stepsDone < target; ++stepsDone) {
            const unsigned bit = (state ^ (state >> 2) ^ (state >> 3) ^ (state >> 5)) & 1u;
            state = static_cast<std::uint16_t>((state >> 1) | (bit << 15));
        }
        return (state & 1u) ? 1 : -1;
    }
};

struct Renderer {
    const EditionProfile& edition;
    int rate;
    const SampleSink& sink;
    std::array<Channel, toneChannels> channels{};
    std::vector<std::int16_t> block;
    std::int64_t sample = 0;  // the next sample's index
    std::int64_t sampleLength = timeUnitsPerSecond;  // in the channels' time units

    bool emit(std::int16_t value) {
        block.push_back(value);
        if (block.size() < blockSamples) return true;
        const bool taken = sink(block.data(), block.size());
        block.clear();
        return taken;
    }

    // The average of the eight channels over the next sample, moving each on.
    std::int16_t toneSample() {
        std::int64_t sum = 0;
        for (Channel& channel : channels) {
            if (channel.value == 0) continue;
            const std::int64_t period = 2 * channel.half;
            std::int64_t next = channel.phase + sampleLength;
            next = next < period ? next : (next - period < period ? next - period : next % period);
            sum += channel.rise(next) - channel.rise(channel.phase);  // whole periods add nothing
            channel.phase = next;
        }
        const double mix = static_cast<double>(sum) / static_cast<double>(8 * sampleLength);
        return static_cast<std::int16_t>(std::lround(mix * 32767.0));
    }

    void setRow(const SongRow& row) {
        for (std::size_t c = 0; c < toneChannels; ++c) {
            Channel& channel = channels[c];
            if (row.values[c] == channel.value) continue;  // a held note keeps its phase
            channel.value = row.values[c];
            channel.half = timeUnitsPerHalfNoteStep * row.values[c] * static_cast<std::int64_t>(rate);
            channel.phase = 0;
        }
    }

    // Plays one row, from its start to the sample nearest its end.
    bool playRow(const SongRow& row, std::int64_t startUnits, std::int64_t endUnits) {
        setRow(row);
        const std::int64_t end = sampleAt(endUnits, rate);
        // A byte that is no drum code of the edition sounds no drum.
        const int drum = row.hasDrum ? drumIndex(edition, row.drum) : -1;
        const std::int64_t burstEnd = drum >= 0 ? sampleAt(startUnits + drumBurstUnits, rate) : sample;
        DrumNoise noise(drum < 0 ? 0 : drum);
        const std::int64_t burstStart = sample;
        for (; sample < end; ++sample) {
            std::int16_t value = toneSample();  // the channels move on under a drum too
            if (sample < burstEnd)
                value = static_cast<std::int16_t>(
                    16384 * noise.at((sample - burstStart) * timeUnitsPerSecond / rate));
            if (!emit(value)) return false;
        }
        return true;
    }
};

}  // namespace

bool renderSong(const Song& song, int rate, int loops, const SampleSink& sink,
                const std::function<void(double done)>& progress) {
    Renderer renderer{*song.edition, rate, sink, {}, {}, 0, timeUnitsPerSecond};
    renderer.block.reserve(blockSamples);
    const std::int64_t total = playedUnits(song, loops);
    std::int64_t time = 0;
    std::size_t played = 0;
    const bool rendered = forEachPlayedPattern(song, loops, [&](std::size_t, const SongPattern& pattern) {
        const std::int64_t row = rowUnits(pattern.tempoWord);
        for (const SongRow& r : pattern.rows) {
            if (!renderer.playRow(r, time, time + row)) return false;
            time += row;
        }
        if (progress && (++played % 16 == 0) && total > 0) progress(static_cast<double>(time) / static_cast<double>(total));
        return true;
    });
    return rendered && (renderer.block.empty() || sink(renderer.block.data(), renderer.block.size()));
}

std::int64_t renderedSamples(const Song& song, int rate, int loops) { return sampleAt(playedUnits(song, loops), rate); }
