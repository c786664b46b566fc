#!/usr/bin/python3
"""Measures how much of a module's music korvelarrange keeps, against the
tracker's own render (openmpt123) and korvelplay's render of the arranged
module:

- key: the whole-song transposition, in semitones (-5 to 6), that best
  matches the arranged render's pitch classes to the tracker's; 0 keeps
  the key. Given for korvelplay's render and for openmpt123's of the
  arranged module (its square wave), which leaves out the engine's tuning.
- onsets: the share of the tracker render's onsets that the arranged
  render has within 50 ms (recall), and the share of the arranged
  render's that the tracker's has (precision), found by spectral flux in
  both.
- strikes: the arranged module's note strikes (a lane's new value or a
  drum) against the tracker's note strikes (the report's tone and drum
  notes).
- the report's own figures: intervals changed, song data, play time.

Usage: music_measure.py MODULE.xm [EDITION] [-- korvelarrange options]
with korvelarrange and korvelplay on PATH or in $KORVEL_BIN. Prints one
line of figures. Exits 2 when a tool is missing.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050


def tool(name):
    folder = os.environ.get("KORVEL_BIN")
    path = os.path.join(folder, name) if folder else shutil.which(name)
    if not path or not os.path.exists(path):
        sys.stderr.write(f"music_measure: {name} not found\n")
        sys.exit(2)
    return path


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width == 2:
        data = np.frombuffer(frames, dtype="<i2").astype(np.float64) / 32768.0
    elif width == 4:
        data = np.frombuffer(frames, dtype="<f4").astype(np.float64)
    else:
        data = (np.frombuffer(frames, dtype=np.uint8).astype(np.float64) - 128) / 128.0
    data = data.reshape(-1, channels).mean(axis=1)
    if rate != RATE:  # resample by linear interpolation
        t = np.arange(int(len(data) * RATE / rate)) * rate / RATE
        data = np.interp(t, np.arange(len(data)), data)
    return data


def spectrogram(signal, size=4096, hop=512):
    if len(signal) < size:
        signal = np.pad(signal, (0, size - len(signal)))
    count = 1 + (len(signal) - size) // hop
    window = np.hanning(size)
    frames = np.lib.stride_tricks.as_strided(
        signal, shape=(count, size), strides=(signal.strides[0] * hop, signal.strides[0]))
    return np.abs(np.fft.rfft(frames * window, axis=1))


def chroma(signal):
    """The song's pitch classes: each frame's spectral peaks (local maxima
    above a twentieth of its strongest), 60 Hz to 5 kHz, each frame
    weighing alike."""
    spectrum = spectrogram(signal)
    freqs = np.fft.rfftfreq(4096, 1.0 / RATE)
    strongest = spectrum.max(axis=1, keepdims=True)
    inner = spectrum[:, 1:-1]
    peak = (inner > spectrum[:, :-2]) & (inner >= spectrum[:, 2:]) & (inner > strongest * 0.05)
    peaks = np.zeros_like(spectrum)
    peaks[:, 1:-1] = inner * peak
    band = (freqs >= 60) & (freqs <= 5000)
    classes = np.round(12 * np.log2(freqs[band] / 261.6256)).astype(int) % 12
    power = peaks[:, band]
    power /= power.sum(axis=1, keepdims=True) + 1e-12
    result = np.zeros(12)
    np.add.at(result, classes, power.sum(axis=0))
    return result / (np.linalg.norm(result) + 1e-12)


def best_shift(tracker, arranged):
    scores = [float(np.dot(tracker, np.roll(arranged, -k))) for k in range(12)]
    k = int(np.argmax(scores))
    return k if k <= 6 else k - 12


def onsets(signal, hop=256):
    spectrum = spectrogram(signal, size=1024, hop=hop)
    spectrum = np.log1p(100 * spectrum)
    flux = np.maximum(spectrum[1:] - spectrum[:-1], 0).sum(axis=1)
    flux = np.concatenate([[0], flux])
    # a peak above a moving median, at least 50 ms from the one before
    width = 16
    padded = np.pad(flux, width, mode="edge")
    median = np.array([np.median(padded[i:i + 2 * width + 1]) for i in range(len(flux))])
    threshold = median + 0.5 * np.std(flux) * 0.5
    times, last = [], -1e9
    for i in range(1, len(flux) - 1):
        if flux[i] > threshold[i] and flux[i] >= flux[i - 1] and flux[i] >= flux[i + 1]:
            t = i * hop / RATE
            if t - last >= 0.05:
                times.append(t)
                last = t
    return np.array(times)


def recall(reference, found, tolerance=0.05):
    if len(reference) == 0:
        return 1.0
    if len(found) == 0:
        return 0.0
    index = np.searchsorted(found, reference)
    near = np.minimum(np.abs(found[np.clip(index, 0, len(found) - 1)] - reference),
                      np.abs(found[np.clip(index - 1, 0, len(found) - 1)] - reference))
    return float(np.mean(near <= tolerance))


def arranged_strikes(path):
    """Strikes in an arranged (10-channel, flat) XM: a lane note whose value
    differs from the lane's last or follows a key off, and every drum."""
    data = open(path, "rb").read()
    header = struct.unpack_from("<I", data, 60)[0]
    length, _, channels, patterns = struct.unpack_from("<HHHH", data, 64)
    order = data[80:80 + length]
    offset = 60 + header
    cells = []
    for _ in range(patterns):
        head, _, rows, packed = struct.unpack_from("<IBHH", data, offset)
        at, end = offset + head, offset + head + packed
        rowcells = []
        while at < end:
            cell = [0, 0, 0, 0, 0]
            first = data[at]
            if first & 0x80:
                at += 1
                for bit in range(5):
                    if first & (1 << bit):
                        cell[bit] = data[at]
                        at += 1
            else:
                cell = list(data[at:at + 5])
                at += 5
            rowcells.append(cell)
        cells.append([rowcells[r * channels:(r + 1) * channels] for r in range(rows)])
        offset = end
    strikes = 0
    for position in order:
        last = [0] * 8  # every pattern starts silent
        for row in cells[position]:
            for lane in range(min(8, channels)):
                note = row[lane][0]
                if note == 97:
                    last[lane] = 0
                elif 1 <= note <= 96:
                    strikes += note != last[lane]
                    last[lane] = note
            if channels > 8 and 1 <= row[8][0] <= 96:
                strikes += 1
    return strikes


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    module = args[0]
    edition = args[1] if len(args) > 1 else "a"
    work = tempfile.mkdtemp(prefix="music_measure.")
    try:
        arranged = os.path.join(work, "arranged.xm")
        report = subprocess.run([tool("korvelarrange"), "--edition", edition, module, "-o", arranged] + extra,
                                capture_output=True, text=True)
        if report.returncode != 0:
            print(f"{os.path.basename(module)}: korvelarrange failed: {report.stderr.strip()}")
            return 1
        text = report.stdout
        copy = os.path.join(work, "original.xm")
        shutil.copy(module, copy)
        subprocess.run(["openmpt123", "--quiet", "--render", "--no-float", "--samplerate", str(RATE), "--channels", "1",
                        "--force", copy], capture_output=True, check=True)
        tracker_wav = copy + ".wav"
        arranged_wav = os.path.join(work, "arranged.wav")
        subprocess.run([tool("korvelplay"), "--edition", edition, arranged, "-o", arranged_wav],
                       capture_output=True, check=True)
        # The arranged module as a tracker plays it, with its own square wave:
        # the arranger's pitch apart from the engine's tuning.
        subprocess.run(["openmpt123", "--quiet", "--render", "--no-float", "--samplerate", str(RATE), "--channels",
                        "1", "--force", arranged], capture_output=True, check=True)
        tracker, played, arranged_in_tracker = read_wav(tracker_wav), read_wav(arranged_wav), read_wav(arranged + ".wav")
        shift = best_shift(chroma(tracker), chroma(played))
        tracker_shift = best_shift(chroma(tracker), chroma(arranged_in_tracker))
        heard, found = onsets(tracker), onsets(played)
        onset_recall, onset_precision = recall(heard, found), recall(found, heard)
        notes = re.search(r"([\d,]+) tone notes, ([\d,]+) drum notes", text)
        tracker_strikes = sum(int(n.replace(",", "")) for n in notes.groups()) if notes else 0
        strikes = arranged_strikes(arranged)
        intervals = re.search(r"([\d,]+) of ([\d,]+) melodic intervals changed", text)
        data = re.search(r"song data: ([\d,]+) bytes", text)
        play = re.search(r"play time: (\S+) as a tracker plays it.* (\S+) after", text)
        print(f"{os.path.basename(module)} ({edition}): key {shift:+d} (in a tracker {tracker_shift:+d}), intervals changed "
              f"{intervals.group(1) + '/' + intervals.group(2) if intervals else '?'}, strikes {strikes}/{tracker_strikes} "
              f"({100.0 * strikes / max(tracker_strikes, 1):.0f}%), onsets {len(heard)}/{len(found)} recall {onset_recall:.2f} "
              f"precision {onset_precision:.2f}, "
              f"song data {data.group(1) if data else '?'}, play time {play.group(1) if play else '?'} -> "
              f"{play.group(2) if play else '?'}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
