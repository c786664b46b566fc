# Measures a cell player's recorded signal (cell_player_run's edges, from
# the first gap's start) against its song's schedule:
#   cell_player_measure.py tick EDGES SCHEDULE
#       the tick of the gaps: the loudest line from 30 Hz to 5 kHz of the
#       signal less the same song with no gap (the gaps' cells filled with
#       the pulses they would have had), against the loudest note, 2.8 s
#       from 0.2 s on
#   cell_player_measure.py gaps TAPE_LOG
#       the gaps' lengths cell_player_tape.py logged: median and most
# Edges are at T-states, the cells 137 and 138 T in turn from 0.
import sys

import numpy as np

import signal_model as sm

CENTRE = 68  # T-states into a cell of a pulse's centre, as the player places it


def schedule(path):
    rows, loop = [], 0
    lines = open(path).read().split("\n")
    loop = int(lines[0].split()[1])
    for line in lines[1:]:
        f = line.split()
        if f:
            rows.append((int(f[0]), int(f[1]), [int(x) for x in f[2:10]],
                         [] if f[10] == "-" else [int(x) for x in f[10].split(",")]))
    end = int(open(path + ".end").read())
    return rows, loop, end


def cell_start(k):
    return 275 * (k // 2) + 137 * (k % 2)


def levels(rows, loop, end, cells):
    # Each cell's exact count of channels high, and whether it is in a gap.
    s = np.zeros(cells, np.int16)
    gap = np.zeros(cells, bool)
    value, origin = [0] * 8, [0] * 8
    i, shift = 0, 0
    while True:
        if i == len(rows):
            i, shift = loop, shift + end - rows[loop][0]
        start, g, values, changed = rows[i]
        start += shift
        if start >= cells:
            break
        for c in changed:
            value[c], origin[c] = values[c], start
        following = rows[i + 1][0] + shift if i + 1 < len(rows) else end + shift
        k = np.arange(start, min(following, cells))
        for c in range(8):
            if value[c]:
                s[k] += ((k - origin[c]) % value[c]) < value[c] - value[c] // 2
        gap[start:min(start + g, cells)] = True
        i += 1
    return s, gap


def signal_from(edges, length):
    at = edges[:, 0] * 2
    steps = np.zeros(length + 1, np.int8)
    inside = at < length
    np.add.at(steps, at[inside], np.where(edges[inside, 1] == 1, 1, -1).astype(np.int8))
    return (np.cumsum(steps[:length], dtype=np.int16) > 0).astype(np.float32)


def spectrum(y):
    samples = y[: len(y) // sm.BOX * sm.BOX].reshape(-1, sm.BOX).mean(axis=1)
    samples = samples - samples.mean()
    window = np.hanning(len(samples))
    magnitude = np.abs(np.fft.rfft(samples * window)) / window.sum() * 2
    return np.fft.rfftfreq(len(samples), sm.BOX / sm.SECOND), 20 * np.log10(magnitude + 1e-12)


def tick(edges_path, schedule_path):
    edges = np.loadtxt(edges_path, dtype=np.int64, ndmin=2)
    rows, loop, end = schedule(schedule_path)
    start = int(0.2 * sm.SECOND)  # half T-states
    length = start + sm.LENGTH
    y = signal_from(edges, length)
    cells = length // 275 + 2
    s, gap = levels(rows, loop, end, cells)
    reference = y.copy()
    for k in np.nonzero(gap)[0]:
        at = cell_start(k)
        reference[2 * at: 2 * (at + 138)] = 0
        if s[k]:
            reference[2 * (at + CENTRE - 6 * s[k]): 2 * (at + CENTRE + 6 * s[k])] = 1
    hertz, heard = spectrum(y[start:length])
    _, diff = spectrum((y - reference)[start:length])
    band = (hertz >= 30) & (hertz < 5000)
    loudest = heard[band].max()
    i = np.argmax(np.where(band, diff, -999))
    print("tick %.1f dB at %.0f Hz (the loudest note %.1f dB)" % (diff[i] - loudest, hertz[i], loudest))


def main():
    if sys.argv[1] == "tick":
        tick(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown measure " + sys.argv[1])


if __name__ == "__main__":
    main()
