/*
 * Turns the times at which a 1-bit signal changes into a magnitude spectrum and measures tones in
 * it. Control starts in spectrumOf, which averages the signal into samples, windows them and hands
 * them to fft; the BeeperSpectrum it returns is the input of the other public functions. levelAt
 * and peakNear look around a given frequency, and cleanlinessOf uses levelAt for its reference
 * level before it weighs the remaining peaks against it. Nothing is kept between calls, so one
 * spectrum can be measured repeatedly and in whatever order.
 */
#include "beeper_sound.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine_timing.h"

namespace {

// In place, the length a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Bit-reversal order first: j counts with its bits mirrored, the carry running downwards from
    // the top bit. For n = 8 it takes the values 0, 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Without i < j a pair would be swapped twice and end up where it began.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of length len, which works in place thanks to
    // the reordering above.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The floor keeps a zero magnitude from giving minus infinity; silence reads as -600 dB.
double decibelsOf(double ratio) { return 20 * std::log10(std::max(ratio, 1e-30)); }

std::size_t binOf(const BeeperSpectrum& spectrum, double hertz) {
    return static_cast<std::size_t>(std::lround(hertz / spectrum.binHertz));
}

}  // namespace

BeeperSpectrum spectrumOf(const std::vector<Edge>& edges, std::uint64_t from, std::uint64_t length, std::uint64_t width) {
    // A remainder shorter than one width is dropped: length 1050 at width 100 gives 10 samples.
    const std::size_t count = static_cast<std::size_t>(length / width);
    std::vector<double> samples(count, 0.0);
    std::uint8_t level = 0;
    std::uint64_t at = from;  // where level holds from
    std::size_t next = 0;
    // Edges up to the start set the opening level and add no time. The edges must be in time
    // order.
    for (; next < edges.size() && edges[next].tstate <= from; ++next) level = edges[next].level;
    // Adds the high time of [at, to) to the samples it covers.
    const auto fill = [&](std::uint64_t to) {
        if (level == 0) return;
        // With width 100, a high stretch from 50 to 230 after the start adds 0.5, 1 and 0.3 to the
        // first three samples.
        for (std::uint64_t t = at; t < to;) {
            const std::size_t sample = static_cast<std::size_t>((t - from) / width);
            if (sample >= count) return;
            const std::uint64_t end = std::min(to, from + (sample + 1) * width);
            samples[sample] += static_cast<double>(end - t) / static_cast<double>(width);
            t = end;
        }
    };
    const std::uint64_t end = from + count * width;
    for (; next < edges.size() && edges[next].tstate < end; ++next) {
        fill(edges[next].tstate);
        at = edges[next].tstate;
        level = edges[next].level;
    }
    fill(end);

    // Zeros pad the samples to the power of two fft needs, so the bin spacing follows from n, not
    // from count.
    std::size_t n = 1;
    while (n < count) n <<= 1;
    std::vector<std::complex<double>> a(n, 0.0);
    double mean = 0, weight = 0;
    for (double s : samples) mean += s;
    mean /= static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The sum of the window's weights is kept to undo its attenuation in the scaling below.
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count));
        a[i] = (samples[i] - mean) * w;
        weight += w;
    }
    fft(a);
    BeeperSpectrum spectrum;
    spectrum.binHertz = static_cast<double>(tStatesPerSecond) / static_cast<double>(width) / static_cast<double>(n);
    spectrum.magnitude.resize(n / 2);
    // A real sine splits between a bin and its mirror in the upper half, hence the factor 2:
    // amplitude A on a bin centre reads as about A.
    for (std::size_t i = 0; i < n / 2; ++i) spectrum.magnitude[i] = 2 * std::abs(a[i]) / weight;
    return spectrum;
}

double levelAt(const BeeperSpectrum& spectrum, double hertz) {
    const std::size_t bin = binOf(spectrum, hertz);
    double most = 0;
    // The test on bin keeps the unsigned subtraction from wrapping near 0 Hz.
    for (std::size_t i = bin > 2 ? bin - 2 : 0; i <= bin + 2 && i < spectrum.magnitude.size(); ++i)
        most = std::max(most, spectrum.magnitude[i]);
    return decibelsOf(most);
}

double peakNear(const BeeperSpectrum& spectrum, double hertz, double share) {
    const std::size_t low = binOf(spectrum, hertz * (1 - share)), high = binOf(spectrum, hertz * (1 + share));
    std::size_t best = low;
    for (std::size_t i = low; i <= high && i < spectrum.magnitude.size(); ++i)
        if (spectrum.magnitude[i] > spectrum.magnitude[best]) best = i;
    return static_cast<double>(best) * spectrum.binHertz;
}

Cleanliness cleanlinessOf(const BeeperSpectrum& spectrum, const std::vector<double>& notes) {
    Cleanliness result{-999, {0, -999}, {0, -999}};
    for (double note : notes) result.loudestNote = std::max(result.loudestNote, levelAt(spectrum, note));
    const std::vector<double>& m = spectrum.magnitude;
    const double tolerance = 3 * spectrum.binHertz;
    for (std::size_t i = 1; i + 1 < m.size(); ++i) {
        const double hertz = static_cast<double>(i) * spectrum.binHertz;
        // A peak must rise above its left neighbour and not fall below its right one, so a flat
        // top counts once, at its left edge.
        if (hertz < 30 || hertz >= 10000 || m[i] <= m[i - 1] || m[i] < m[i + 1]) continue;
        const bool harmonic = std::any_of(notes.begin(), notes.end(), [&](double note) {
            // For a note of 440 Hz, 1325 Hz gives k = 3 and lies 5 Hz from 1320. A peak below half
            // the note gives k = 0 and is no harmonic of it.
            const double k = std::round(hertz / note);
            return k >= 1 && std::fabs(hertz - k * note) <= tolerance;
        });
        if (harmonic) continue;
        Peak& band = hertz < 5000 ? result.below5k : result.below10k;
        const double level = decibelsOf(m[i]) - result.loudestNote;
        if (level > band.decibels) band = {hertz, level};
    }
    return result;
}
