// What a listener hears in a stretch of the beeper's edges: the 1-bit
// signal box-filtered into samples, its spectrum through a Hann window, and
// the spectral peaks that belong to none of the notes' harmonics, against
// the loudest note.
#pragma once

#include <cstdint>
#include <vector>

#include "player_machine.h"

struct BeeperSpectrum {
    double binHertz;
    std::vector<double> magnitude;  // by bin, from 0 Hz up
};

// The signal from T-state from, for length T-states, each sample the share
// of its width T-states that the beeper is high, through a Hann window.
BeeperSpectrum spectrumOf(const std::vector<Edge>& edges, std::uint64_t from, std::uint64_t length, std::uint64_t width);

struct Peak {
    double hertz;
    double decibels;  // against the loudest note's fundamental; -999 when there is none
};

struct Cleanliness {
    double loudestNote;  // the loudest fundamental, in dB of the full swing
    Peak below5k;        // the loudest peak of no note's harmonics from 30 Hz to 5 kHz
    Peak below10k;       // from 5 to 10 kHz
};

// Against the notes' frequencies: a peak belongs to a note when it lies
// within three bins of one of its harmonics.
Cleanliness cleanlinessOf(const BeeperSpectrum& spectrum, const std::vector<double>& notes);

// The frequency of the loudest peak within share of hertz either side of it.
double peakNear(const BeeperSpectrum& spectrum, double hertz, double share);

// The magnitude at hertz, in dB of the full swing: the largest bin within
// two bins of it.
double levelAt(const BeeperSpectrum& spectrum, double hertz);
