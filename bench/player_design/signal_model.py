# A model of the beeper's signal under a mixing design, to tell a design
# before it is written: each design turns a row's note values into the
# 1-bit signal, which is box-filtered to 140 kHz, windowed (Hann, 2.8 s) and
# searched for the loudest peak that belongs to none of the notes'
# harmonics, from 30 Hz to 5 kHz and from 5 to 10 kHz, against the loudest
# note's fundamental, as the suite's spectral test measures the player.
#   signal_model.py DESIGN [VALUES]   e.g. signal_model.py cell 5,7,24
#   signal_model.py edges FILE V1,...,V8
#             measures a recorded signal instead: FILE holds the beeper's
#             edges, a T-state and the level after it on each line (as
#             cell_mixer_run writes them); V1..V8 are the values it plays
#   signal_model.py room V1,...
#             the room a `cell` player has between two pulses of 12 T a
#             channel, from one pulse's second OUT to the next pulse's
#             first, less the 12 T of OUT instructions in between: the
#             least over 200,000 cells, and how many cells have 60 T or
#             45 T, for code that is not the same for every level
# Designs:
#   frame275  eight channels, each shown in turn for 1/8 of a 275 T frame,
#             its level read at the start of its slot
#   cell      a pulse a cell (137.5 T) long at most, centred in the cell,
#             as wide as the share of the eight channels high at its start
#   adaptive  the channels that sound, each shown in turn for 34.4 T
#   cut:N     a pulse centred in each cell, 12 T a channel high, as an
#             OUT-timed player makes it, with S held to N at most
# A note value v repeats every v x 137.5 T-states.
import sys

import numpy as np

CELL = 275              # 137.5 T, in half T-states
SECOND = 7_000_000      # half T-states a second
LENGTH = int(2.8 * SECOND)
BOX = 25                # half T-states a sample: 140 kHz, so the carriers of 25 kHz fold nowhere near the band


def square(v, t):
    period = v * CELL
    return (t % period) * 2 < period


def frames(values, frame, slots):
    # Channel c sounds in slot c of each frame, at the level it had when
    # the slot began.
    t = np.arange(LENGTH, dtype=np.int64)
    place = t % frame
    slot = place * slots // frame
    y = np.zeros(LENGTH, bool)
    for c, v in enumerate(values):
        if v:
            began = t - place + (c * frame + slots - 1) // slots
            y |= (slot == c) & square(v, began)
    return y


def high_at_cell_start(values):
    # Each half T-state's place in its cell, and the count of channels high
    # at the cell's start.
    t = np.arange(LENGTH, dtype=np.int64)
    place = t % CELL
    high = np.zeros(LENGTH, np.float32)
    for v in values:
        if v:
            high += square(v, t - place)
    return place, high


def cells(values):
    place, high = high_at_cell_start(values)
    return np.abs(place - CELL / 2) < high / 8 * CELL / 2


def cut(values, most):
    place, high = high_at_cell_start(values)
    return np.abs(place - CELL / 2) < np.minimum(high, most) * 12


def signal(design, values):
    if design.startswith("cut:"):
        return cut(values, int(design[4:]))
    if design == "frame275":
        return frames(values, 2 * CELL, 8)
    if design == "cell":
        return cells(values)
    if design == "adaptive":
        sounding = [v for v in values if v]
        return frames(sounding, round(CELL / 4 * len(sounding)), len(sounding))
    sys.exit("unknown design " + design)


def cleanliness(y, notes, box=BOX, second=SECOND):
    # y: a signal of second samples a second, averaged in boxes of box.
    samples = y[: len(y) // box * box].reshape(-1, box).mean(axis=1)
    samples = samples - samples.mean()
    window = np.hanning(len(samples))
    magnitude = np.abs(np.fft.rfft(samples * window)) / window.sum() * 2
    hertz = np.fft.rfftfreq(len(samples), box / second)
    db = 20 * np.log10(magnitude + 1e-12)
    step = hertz[1]
    loudest = max(db[max(int(round(f / step)) - 2, 0): int(round(f / step)) + 3].max() for f in notes)
    owned = np.zeros(len(hertz), bool)
    for f in notes:
        bins = np.rint(np.arange(1, int(hertz[-1] / f) + 1) * f / step).astype(int)
        for d in range(-3, 4):
            owned[np.clip(bins + d, 0, len(hertz) - 1)] = True
    peaks = np.nonzero((magnitude[1:-1] > magnitude[:-2]) & (magnitude[1:-1] >= magnitude[2:]))[0] + 1
    found = []
    for low, high in ((30, 5000), (5000, 10000)):
        stray = [i for i in peaks if low <= hertz[i] < high and not owned[i]]
        i = max(stray, key=lambda i: db[i]) if stray else None
        found.append((db[i] - loudest, hertz[i]) if i is not None else (-999.0, 0.0))
    return loudest, found


def recorded(path):
    # The signal from a file of edges, from its first edge on.
    edges = np.loadtxt(path, dtype=np.int64, ndmin=2)
    at = (edges[:, 0] - edges[0, 0]) * 2
    steps = np.zeros(LENGTH + 1, np.int8)
    inside = at < LENGTH
    np.add.at(steps, at[inside], np.where(edges[inside, 1] == 1, 1, -1).astype(np.int8))
    y = np.cumsum(steps[:LENGTH], dtype=np.int16) + (1 - edges[0, 1])
    return y > 0


def room(values):
    cell = np.arange(200_000)
    high = sum((cell % v) * 2 < v for v in values if v)
    free = CELL / 2 - 6 * (high[:-1] + high[1:]) - 12
    print("%-30s most high %d, least room %.1f T, 60 T or more %.1f%%, 45 T or more %.1f%%"
          % (",".join(map(str, values)), high.max(), free.min(), np.mean(free >= 60) * 100, np.mean(free >= 45) * 100))


def main():
    design = sys.argv[1]
    if design == "room":
        room([int(v) for v in sys.argv[2].split(",")])
        return
    if design == "edges":
        values = [int(v) for v in sys.argv[3].split(",")]
        notes = [SECOND / (v * CELL) for v in values if v]
        loudest, ((below, at), (above, at2)) = cleanliness(recorded(sys.argv[2]).astype(np.float32), notes)
        print("%-14s %9.1f %8.1f @%6.0f %8.1f @%6.0f" % (sys.argv[3], loudest, below, at, above, at2))
        return
    alone = [int(v) for v in sys.argv[2].split(",")] if len(sys.argv) > 2 else [4, 5, 7, 9, 11, 15, 17, 24, 31, 61, 100, 231]
    rows = [("alone %d" % v, [v] + [0] * 7) for v in alone]
    rows += [("chord", [24, 30, 36, 48, 61, 72, 97, 144]), ("four doubled", [24, 24, 36, 36, 48, 48, 61, 61]),
             ("tune's row", [19, 97, 48, 38, 32, 39, 64, 32])]
    print("%-14s %9s %16s %16s" % (design, "note dB", "below 5 kHz", "5 to 10 kHz"))
    for label, values in rows:
        notes = [SECOND / (v * CELL) for v in values if v]
        loudest, ((below, at), (above, at2)) = cleanliness(signal(design, values).astype(np.float32), notes)
        print("%-14s %9.1f %8.1f @%6.0f %8.1f @%6.0f" % (label, loudest, below, at, above, at2), flush=True)


if __name__ == "__main__":
    main()
