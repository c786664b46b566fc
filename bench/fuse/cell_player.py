# Fuse's recording of cell_player.sh's song against the pitch the cell
# player keeps on libz80ex (v x 137.5 T): each row's notes, the held 97
# alone and in the chord, and the cleanliness bar of the suite's spectral
# test (signal_model.py's measure) on each row, its notes at the pitches
# measured.
#   cell_player.py RECORDING.wav
#   cell_player.py --edges EDGES   (cell_player_run's edges of the same tape,
#                                   for the same measure on libz80ex)
import os
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player_design"))
import signal_model as sm  # noqa: E402

CLOCK = 3500000
ROW = 50909 * 275 / CLOCK  # seconds
ROWS = (("97 alone", (97,)), ("the chord", (24, 30, 36, 48, 61, 72, 97, 144)), ("24 alone", (24,)))
SKIP, SPAN = 0.3, 3.4  # seconds of each row left out at its start, and measured


def pitch(segment, fs, counted):
    # The strongest line within 2% of the counted pitch, interpolated.
    n = 1 << 22
    spectrum = np.abs(np.fft.rfft((segment - segment.mean()) * np.hanning(len(segment)), n))
    f = np.fft.rfftfreq(n, 1 / fs)
    band = np.nonzero((f > counted * 0.98) & (f < counted * 1.02))[0]
    i = band[np.argmax(spectrum[band])]
    a, b, c = np.log(spectrum[i - 1: i + 2] + 1e-12)
    return f[i] + 0.5 * (a - c) / (a - 2 * b + c) * (f[1] - f[0])


def from_edges(path):
    # The level's mean in boxes of 12 T (291,667 samples a second, as
    # signal_model.py samples, so that the pulses' carriers fold nowhere near
    # the band), from T 0.
    edges = np.loadtxt(path, dtype=np.int64, ndmin=2)
    box = 12
    bounds = np.arange(0, edges[-1, 0], box)
    # The time spent high up to each edge, then up to each box's bound.
    lengths = np.diff(np.concatenate(([0], edges[:, 0])))
    levels = np.concatenate(([0], edges[:-1, 1]))
    high = np.concatenate(([0], np.cumsum(lengths * levels)))
    times = np.concatenate(([0], edges[:, 0]))
    k = np.searchsorted(times, bounds, side="right") - 1
    level_after = np.concatenate(([0], edges[:, 1]))[k]
    upto = high[k] + (bounds - times[k]) * level_after
    return np.diff(upto) / box * 20000.0, CLOCK // box


def main():
    if sys.argv[1] == "--edges":
        a, fs = from_edges(sys.argv[2])
    else:
        with wave.open(sys.argv[1]) as w:
            fs = w.getframerate()
            a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)
    start = np.nonzero(np.abs(a - a[0]) > 200)[0][0]
    loops = int((len(a) - start) / fs // (len(ROWS) * ROW * 1.02))
    print("%s: %d loops of %.2f s from %.2f s" % (sys.argv[-1], loops, len(ROWS) * ROW, start / fs))
    held = {}
    row_at = float(start)  # the row's start in samples: the ULA slows each row as it slows its pitch
    for loop in range(loops):
        for r, (name, values) in enumerate(ROWS):
            t0 = int(row_at + SKIP * fs)
            segment = a[t0: t0 + int(SPAN * fs)]
            counted = [CLOCK / (v * 137.5) for v in values]
            heard = [pitch(segment, fs, f) for f in counted]
            off = [100 * (h / f - 1) for h, f in zip(heard, counted)]
            loudest, ((below, at), (above, at2)) = sm.cleanliness(segment, heard, 1, fs)
            print("loop %d, %-10s pitch %+.3f%% (%+.3f%% to %+.3f%%); cleanliness %.1f dB @ %.0f Hz / %.1f dB @ %.0f Hz;"
                  " loudest %.1f dB" % (loop + 1, name, np.mean(off), min(off), max(off), below, at, above, at2,
                                        loudest))
            row_at += ROW * fs / (1 + np.mean(off) / 100)
            if 97 in values:
                held.setdefault(loop, []).append(heard[values.index(97)])
    for loop, (alone, among) in sorted(held.items()):
        print("loop %d: the held 97 moves %+.3f%% when the seven others start" % (loop + 1, 100 * (among / alone - 1)))


main()
