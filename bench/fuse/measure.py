# The recordings measure.sh makes, against the player's counted timing: the
# loop's length by autocorrelation and each row's pitch, for the song above
# 32768 and from 24000 up, and whether the sound stopped after the key tap.
#   measure.py HELD.wav BIG.wav TAP.wav
import sys
import wave

import numpy as np

ROW_STEPS, ROW_STEP_T, CLOCK = 3840, 275, 3500000
VALUES = (24, 37, 100, 16)
LOOP = len(VALUES) * ROW_STEPS * ROW_STEP_T / CLOCK


def read(path):
    with wave.open(path) as w:
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)
        return samples, w.getframerate()


def measure(path):
    a, fs = read(path)
    start = np.nonzero(np.abs(a) > 200)[0][0]
    seg = a[start + fs: start + 21 * fs]

    def corr(lag):
        return np.dot(seg[:len(seg) - lag], seg[lag:]) / (len(seg) - lag)

    lags = np.arange(int(LOOP * fs * 0.98), int(LOOP * fs * 1.02))
    best = lags[np.argmax([corr(lag) for lag in lags])]
    c = [corr(best - 1), corr(best), corr(best + 1)]
    period = (best + 0.5 * (c[0] - c[2]) / (c[0] - 2 * c[1] + c[2])) / fs
    print('%s: loop %.5f s against %.5f s counted, %+.3f%%' % (path, period, LOOP, 100 * (period / LOOP - 1)))
    for row, value in enumerate(VALUES):
        counted = 280000 / 11 / value
        heard = []
        for k in range(2, 12):
            t0 = start + int((k * period + row * period / 4 + 0.05) * fs)
            s = a[t0: t0 + int(0.2 * fs)]
            spectrum = np.abs(np.fft.rfft((s - s.mean()) * np.hanning(len(s)), 1 << 20))
            f = np.fft.rfftfreq(1 << 20, 1 / fs)
            band = (f > counted * 0.95) & (f < counted * 1.05)
            heard.append(f[band][np.argmax(spectrum[band])])
        print('  value %3d: %.2f Hz against %.2f Hz counted, %+.3f%%' % (value, np.mean(heard), counted,
                                                                         100 * (np.mean(heard) / counted - 1)))
    return period


def stopped(path):
    a, fs = read(path)
    tenths = [a[i:i + fs // 10].std() for i in range(0, len(a) - fs // 10, fs // 10)]
    sounding = [i for i, level in enumerate(tenths) if level > 100]
    ended = sounding[-1] / 10
    print('%s: sound from %.1f s to %.1f s of %.1f s recorded: %s' % (
        path, sounding[0] / 10, ended, len(tenths) / 10,
        'stopped' if ended < len(tenths) / 10 - 1 else 'still sounding where the recording ends'))


held = measure(sys.argv[1])
big = measure(sys.argv[2])
print('song data from 24000: %+.4f%% on the loop, %.0f T-states a row' % (
    100 * (big / held - 1), (big - held) * CLOCK / len(VALUES)))
stopped(sys.argv[3])
