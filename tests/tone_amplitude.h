// What a test hears in a block of samples: the amplitude of one frequency,
// and ratios in decibels.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The amplitude of the component at frequency hertz, through a Hann window.
template <typename Sample>
double amplitudeAt(const std::vector<Sample>& samples, std::size_t from, std::size_t length, int rate, double hertz) {
    double re = 0, im = 0, weight = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(length));
        const double phase = 2 * M_PI * hertz * static_cast<double>(i) / rate;
        re += w * static_cast<double>(samples[from + i]) * std::cos(phase);
        im += w * static_cast<double>(samples[from + i]) * std::sin(phase);
        weight += w;
    }
    return 2 * std::hypot(re, im) / weight;
}

inline double decibels(double ratio) { return 20 * std::log10(ratio); }
