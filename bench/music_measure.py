#!/usr/bin/python3
"""Measures how much of a module's music korvelarrange keeps, against the
tracker's own playing of the module and the engine's of the arranged one:

- key: the whole-song transposition, in semitones (-5 to 6), that best
  matches the arranged song's pitch classes to the tracker's; 0 keeps the
  key. Both sides come from the notes, each weighed by how long it sounds:
  the tracker's from the tone notes (as the report classes their sounds)
  of samples with a clear fundamental, the module walked as a tracker
  plays it, each note at the pitch its sample sounds at (its rate from
  the note, relative note and fine-tune, and the sample's own fundamental,
  found in its frames);
  the engine's from the values of the song source xm2korvel writes of the
  arranged module, at the pitch the engine plays each value. Audio would
  not do for the engine: its narrow pulses are rich in third harmonics.
- strikes: the share of the tracker's note strikes that the engine strikes
  again: every tone note of a kept channel and every row with a drum, each
  matched at most once to a strike of its lane in the song source (a new
  value, or a drum byte) within 60 ms, so that a strike written out as
  several counts once; and of the tone strikes heard whose sample has a
  clear fundamental (an autocorrelation of 0.8), those the engine plays in
  the pitch class the tracker plays them in (within half a semitone, and
  half the step to the next value where the engine's periods are coarser).
- onsets: the share of the tracker render's onsets that korvelplay's
  render of the arranged module has within 50 ms (recall), and the share
  of the arranged render's that the tracker's has (precision), found by
  spectral flux in both (openmpt123 --render).
- the report's own figures: intervals changed, song data, play time.

Usage: music_measure.py MODULE.xm [EDITION] [-- korvelarrange options]
with korvelarrange, korvelplay and xm2korvel-a or -b on PATH or in
$KORVEL_BIN. Prints one line of figures. Exits 2 when a tool is missing.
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
CLEAR = 0.8  # how periodic a sample's frames must be for its fundamental to count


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


def read_module(path):
    """An XM module's order list, patterns (rows of [note, instrument,
    volume, effect, parameter] per channel) and instruments (the sample of
    each note, and each sample's tuning, loop and frames)."""
    data = open(path, "rb").read()
    header = struct.unpack_from("<I", data, 60)[0]
    length, restart, channels, patterns, instruments, _, speed, bpm = struct.unpack_from("<8H", data, 64)
    module = {"order": list(data[80:80 + length]), "restart": restart, "channels": channels, "speed": speed,
              "bpm": bpm, "patterns": [], "instruments": []}
    offset = 60 + header
    for _ in range(patterns):
        head, _, rows, packed = struct.unpack_from("<IBHH", data, offset)
        at, end = offset + head, offset + head + packed
        cells = []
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
            cells.append(cell)
        cells += [[0, 0, 0, 0, 0]] * (rows * channels - len(cells))
        module["patterns"].append([cells[r * channels:(r + 1) * channels] for r in range(rows)])
        offset = end
    for _ in range(instruments):
        if offset + 29 > len(data):
            break
        size = struct.unpack_from("<I", data, offset)[0]
        count = struct.unpack_from("<H", data, offset + 27)[0]
        keymap = list(data[offset + 33:offset + 129]) if count > 0 and size >= 129 else [0] * 96
        offset += size
        samples = []
        for _ in range(count):
            if offset + 40 > len(data):
                break
            frames, loop_start, loop_length, _, fine_tune, kind, _, relative, packed = struct.unpack_from(
                "<IIIBbBBbB", data, offset)
            packed = packed == 0xAD  # 4-bit deltas from a table of 16
            samples.append({"bytes": 16 + (frames + 1) // 2 if packed else frames, "packed": packed,
                            "loop_start": loop_start, "loop_length": loop_length, "fine_tune": fine_tune,
                            "looped": kind & 3, "wide": bool(kind & 16) and not packed, "relative": relative})
            offset += 40
        for sample in samples:
            raw = data[offset:offset + sample["bytes"]]
            offset += sample["bytes"]
            if sample["packed"]:
                table = np.frombuffer(raw[:16], dtype=np.int8).astype(np.int64)
                codes = np.frombuffer(raw[16:], dtype=np.uint8)
                deltas = table[np.stack([codes & 15, codes >> 4], axis=1).reshape(-1)] if len(table) == 16 else table[:0]
                frames = ((np.cumsum(deltas) + 128) % 256 - 128) / 128.0
            elif sample["wide"]:
                deltas = np.frombuffer(raw[:len(raw) // 2 * 2], dtype="<i2").astype(np.int64)
                frames = ((np.cumsum(deltas) + 32768) % 65536 - 32768) / 32768.0
                sample["loop_start"] //= 2
                sample["loop_length"] //= 2
            else:
                deltas = np.frombuffer(raw, dtype=np.int8).astype(np.int64)
                frames = ((np.cumsum(deltas) + 128) % 256 - 128) / 128.0
            sample["frames"] = frames
        module["instruments"].append({"keymap": keymap, "samples": samples})
    return module


def walk_module(module, most_rows=1 << 20):
    """The module's rows as a tracker plays them once through: breaks,
    jumps, pattern loops and delays; each row's start in seconds, its length
    and its cells. Ends at the order list's end or a jump back."""
    order, speed, bpm = module["order"], module["speed"] or 6, module["bpm"] or 125
    position, row, now, played = 0, 0, 0.0, []
    # As FastTracker 2: a loop's start and count are kept across positions,
    # and the row a loop jumps back to is where the next pattern starts,
    # when the pattern then ends without a break.
    loop_row, loop_count, next_start, seen, arrived = 0, 0, 0, set(), False
    while 0 <= position < len(order) and len(played) < most_rows:
        number = order[position]
        rows = module["patterns"][number] if number < len(module["patterns"]) else [[[0] * 5] * module["channels"]] * 64
        if arrived and row >= len(rows):  # a break past the pattern's end starts it
            row = 0
        arrived = False
        if row >= len(rows):
            position, row, next_start, arrived = position + 1, next_start, 0, True
            if (position, row) in seen:
                break
            continue
        if (position, row) in seen and loop_count == 0:  # played before, with no pattern loop under way
            break
        seen.add((position, row))
        cells = rows[row]
        jump, brk, repeat, loop_to = None, None, 0, None
        for note, instrument, volume, effect, param in cells:
            if effect == 0x0F and param:
                speed, bpm = (param, bpm) if param < 32 else (speed, param)
            elif effect == 0x0B:
                jump = param
            elif effect == 0x0D:
                brk = (param >> 4) * 10 + (param & 15)
            elif effect == 0x0E and param >> 4 == 0x6:
                if param & 15 == 0:
                    loop_row = row
                elif loop_count == 0:
                    loop_count, loop_to = param & 15, loop_row
                else:
                    loop_count -= 1
                    loop_to = loop_row if loop_count > 0 else None
            elif effect == 0x0E and param >> 4 == 0xE:
                repeat = param & 15
        seconds = speed * 2.5 / bpm
        played.append((now, seconds * (1 + repeat), cells))
        now += seconds * (1 + repeat)
        if jump is not None or brk is not None:
            target, row, next_start = jump if jump is not None else position + 1, brk or 0, 0
            if (target, row) in seen and loop_count == 0:
                break
            position, arrived = target, True
        elif loop_to is not None:
            row = next_start = loop_to
        else:
            row += 1
    return played


def sample_offset(sample):
    """Where a sample sounds, in semitones above its notes' names (mod 12),
    and how periodic it is: its fundamental at C-4's rate, found by
    autocorrelation over its first frames (its loop repeated)."""
    frames = sample["frames"]
    if len(frames) < 16:
        return 0.0, 0.0
    if sample["looped"] and sample["loop_length"] >= 2 and sample["loop_start"] + sample["loop_length"] <= len(frames):
        loop = frames[sample["loop_start"]:sample["loop_start"] + sample["loop_length"]]
        if sample["looped"] == 2:  # ping-pong: forth and back
            loop = np.concatenate([loop, loop[::-1]])
        frames = np.concatenate([frames[:sample["loop_start"] + sample["loop_length"]],
                                 np.tile(loop, 1 + 8192 // len(loop))])
    window = frames[:8192] - np.mean(frames[:8192])
    if np.dot(window, window) < 1e-9:
        return 0.0, 0.0
    rate = 8363.0 * 2 ** ((sample["relative"] + sample["fine_tune"] / 128.0) / 12)
    n = len(window)
    spectrum = np.fft.rfft(window, 2 * n)
    correlation = np.fft.irfft(spectrum * np.conj(spectrum))[:n]
    overlap = np.arange(n, 0, -1, dtype=np.float64)
    correlation = correlation / overlap / (correlation[0] / n)
    low, high = max(2, int(rate / 4000)), min(n // 2, int(rate / 30) + 1)
    if high <= low:
        return 0.0, 0.0
    # past the zero lag's own peak: from where the correlation first falls below a half
    below = np.nonzero(correlation[low:high] < 0.5)[0]
    if len(below) == 0:
        return 0.0, 0.0
    low += int(below[0])
    lags = correlation[low:high]
    best = float(lags.max())
    # the first peak nearly as strong as the best: the period, not a
    # multiple of it; its top found between lags by a parabola
    at = int(np.argmax(lags >= 0.9 * best))
    while at + 1 < len(lags) and lags[at + 1] >= lags[at]:
        at += 1
    shift = 0.0
    if 0 < at < len(lags) - 1:
        a, b, c = lags[at - 1], lags[at], lags[at + 1]
        shift = 0.5 * (a - c) / (a - 2 * b + c) if a - 2 * b + c < 0 else 0.0
    hertz = rate / (low + at + shift)
    return (12 * np.log2(hertz / 261.6256)) % 12, best


def tracker_notes(module, played):
    """The tracker's notes: each channel's strikes with their times, pitch
    (MIDI numbering, from the sample's own fundamental), periodicity and
    how long they sound (to the channel's next note, key off, C00 or
    volume 0, or the unlooped sample's end)."""
    offsets = {}
    notes, last, sounding = [], [0] * module["channels"], [None] * module["channels"]
    for start, seconds, cells in played:
        for channel, (note, instrument, volume, effect, param) in enumerate(cells):
            if instrument:
                last[channel] = instrument
            stops = note == 97 or (effect == 0x0C and param == 0) or volume == 0x10
            if (stops or 1 <= note <= 96) and sounding[channel] is not None:
                held = notes[sounding[channel]]
                held["seconds"] = min(held["seconds"], start - held["time"])
                sounding[channel] = None
            if not 1 <= note <= 96 or volume == 0x10:
                continue
            index = last[channel] - 1
            if not 0 <= index < len(module["instruments"]):
                continue
            instrument_of = module["instruments"][index]
            which = instrument_of["keymap"][note - 1]
            if which >= len(instrument_of["samples"]):
                continue
            sample = instrument_of["samples"][which]
            if (index, which) not in offsets:
                offsets[(index, which)] = sample_offset(sample)
            offset, periodic = offsets[(index, which)]
            rate = 8363.0 * 2 ** ((note - 49 + sample["relative"] + sample["fine_tune"] / 128.0) / 12)
            lasts = 1e9 if sample["looped"] else len(sample["frames"]) / rate
            notes.append({"time": start, "channel": channel, "instrument": last[channel], "sample": which + 1,
                          "pitch": 60 + (note - 49) + offset, "periodic": periodic, "seconds": lasts})
            sounding[channel] = len(notes) - 1
    end = played[-1][0] + played[-1][1] if played else 0
    for note in notes:
        note["seconds"] = max(0.0, min(note["seconds"], end - note["time"]))
    return notes


def read_song_source(path):
    """The song as the engine plays it once through its order list: each
    row's start in seconds, its eight values and its drum byte (or None)."""
    patterns, order, label = {}, [], None
    for line in open(path):
        text = line.strip()
        if text.startswith(".p"):
            label = text
            patterns[label] = [None, []]
        elif text.startswith("dw ") and label is None and text[3:].startswith(".p"):
            order.append(text[3:])
        elif text.startswith("dw #") and label is not None:
            patterns[label][0] = int(text[4:], 16)
        elif text.startswith("db") and label is not None:
            values = [int(v.strip().lstrip("#"), 16) for v in text[2:].split(",")]
            if len(values) < 8:  # the pattern's end marker
                continue
            patterns[label][1].append((values[0] if len(values) > 8 else None, values[-8:]))
    rows, now = [], 0.0
    for label in order:
        word, pattern = patterns[label]
        seconds = (word - 256) * 11 / 140000.0
        for drum, values in pattern:
            rows.append((now, values, drum))
            now += seconds
    return rows


def pitch_classes(weighted):
    """A profile of twelve pitch classes from (pitch, weight) pairs, of unit length."""
    profile = np.zeros(12)
    for pitch, weight in weighted:
        profile[int(round(pitch)) % 12] += weight
    return profile / (np.linalg.norm(profile) + 1e-12)


def engine_profile(rows):
    """The engine's pitch classes: each value at the pitch it plays
    (280000/11 note steps a second over the value), weighed by its time."""
    weighted = []
    for i, (start, values, _) in enumerate(rows):
        seconds = (rows[i + 1][0] if i + 1 < len(rows) else start) - start
        weighted += [(69 + 12 * np.log2(280000 / 11.0 / v / 440), seconds) for v in values if v > 0]
    return pitch_classes(weighted)


def matched(reference, found, tolerance=0.06):
    """The pairs of indices of reference times and the found times within
    the tolerance of each, each found time taken once (both in order)."""
    pairs, j = [], 0
    for i, t in enumerate(reference):
        while j < len(found) and found[j] < t - tolerance:
            j += 1
        if j < len(found) and found[j] <= t + tolerance:
            pairs.append((i, j))
            j += 1
    return pairs


def engine_pitch(value):
    """The pitch the engine plays a note value at, in MIDI numbering."""
    return 69 + 12 * np.log2(280000 / 11.0 / value / 440)


def in_pitch_class(value, pitch):
    """Whether the engine's value plays the pitch's class: within half a
    semitone of it, or of half the step to the next value where the
    engine's periods are that coarse."""
    off = (engine_pitch(value) - pitch + 6) % 12 - 6
    return abs(off) <= 0.5 + 6 * np.log2((value + 1) / value)


def roles_of(report, role):
    """The sounds, (instrument, sample) from 1, that the report gives a role."""
    return {(int(i), int(s)) for i, s, r in
            re.findall(r"instrument (\d+), sample (\d+) \([\d,]+ notes?\): (\w+)", report) if r == role}


def strikes_heard(notes, rows, report):
    """The tracker's strikes the engine strikes again, the tracker's
    strikes, and of the tone strikes heard those the engine plays in the
    tracker's pitch class: a kept channel's tone notes, matched in their
    lane, and the rows with a drum, matched to the rows with a drum byte."""
    tones, drums = roles_of(report, "tone"), roles_of(report, "drum")
    kept = re.search(r"channels: ([\d ]+) play the tones", report)
    lanes = {int(c) - 1: lane for lane, c in enumerate(kept.group(1).split())} if kept else {}
    wanted = [[] for _ in range(9)]  # (time, pitch) in each lane, the drum lane last
    for note in notes:
        sound = (note["instrument"], note["sample"])
        if sound in tones and note["channel"] in lanes:
            # the pitch only where the sample's fundamental is clear
            wanted[lanes[note["channel"]]].append((note["time"], note["pitch"] if note["periodic"] >= CLEAR else None))
        elif sound in drums and (not wanted[8] or wanted[8][-1][0] != note["time"]):
            wanted[8].append((note["time"], None))
    struck = [[] for _ in range(9)]  # (time, value)
    before = [0] * 8
    for start, values, drum in rows:
        for lane, value in enumerate(values):
            if value and value != before[lane]:
                struck[lane].append((start, value))
        before = values
        if drum:
            struck[8].append((start, drum))
    heard = in_tune = tone_heard = 0
    for lane, (want, got) in enumerate(zip(wanted, struck)):
        want.sort(key=lambda w: w[0])
        pairs = matched([t for t, _ in want], [t for t, _ in got])
        heard += len(pairs)
        if lane < 8:
            pitched = [(i, j) for i, j in pairs if want[i][1] is not None]
            tone_heard += len(pitched)
            in_tune += sum(in_pitch_class(got[j][1], want[i][1]) for i, j in pitched)
    return heard, sum(len(w) for w in wanted), in_tune, tone_heard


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
        arranged_wav = os.path.join(work, "arranged.wav")
        subprocess.run([tool("korvelplay"), "--edition", edition, arranged, "-o", arranged_wav],
                       capture_output=True, check=True)
        subprocess.run([tool("xm2korvel-" + edition), arranged], capture_output=True, check=True, cwd=work)
        rows = read_song_source(os.path.join(work, "arranged.asm"))
        original = read_module(module)
        walk = walk_module(original)
        notes = tracker_notes(original, walk)
        tones = roles_of(text, "tone")
        tracker_profile = pitch_classes((n["pitch"], n["seconds"]) for n in notes
                                        if (n["instrument"], n["sample"]) in tones and n["periodic"] >= CLEAR)
        shift = best_shift(tracker_profile, engine_profile(rows))
        heard, found = onsets(read_wav(copy + ".wav")), onsets(read_wav(arranged_wav))
        onset_recall, onset_precision = recall(heard, found), recall(found, heard)
        strikes, tracker_strikes, in_tune, tone_heard = strikes_heard(notes, rows, text)
        # The walk here reads fewer of a tracker's rules than the arranger's;
        # where its play time is not the report's, its strike times are not
        # a tracker's either.
        walked = walk[-1][0] + walk[-1][1] if walk else 0.0
        reported = re.search(r"play time: (\d+):(\d+\.\d+) as a tracker plays it", text)
        walk_agrees = reported is None or abs(walked - (int(reported.group(1)) * 60 + float(reported.group(2)))) < 0.5
        heard_text = (f"{strikes}/{tracker_strikes} ({100.0 * strikes / max(tracker_strikes, 1):.0f}%), "
                      f"in the tracker's pitch class {in_tune}/{tone_heard}" if walk_agrees
                      else f"? (the walk plays {walked:.1f} s)")
        intervals = re.search(r"([\d,]+) of ([\d,]+) melodic intervals changed", text)
        data = re.search(r"song data: ([\d,]+) bytes", text)
        play = re.search(r"play time: (\S+) as a tracker plays it.* (\S+) after", text)
        print(f"{os.path.basename(module)} ({edition}): key {shift:+d}, intervals changed "
              f"{intervals.group(1) + '/' + intervals.group(2) if intervals else '?'}, strikes heard {heard_text}, onsets {len(heard)}/{len(found)} recall {onset_recall:.2f} "
              f"precision {onset_precision:.2f}, "
              f"song data {data.group(1) if data else '?'}, play time {play.group(1) if play else '?'} -> "
              f"{play.group(2) if play else '?'}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
