# Counts what a song would take compiled into runs: for each pattern and
# channel, a run each time the channel's value changes (its first row
# included), 6 bytes a run. Reads edition A song sources as xm2korvel
# writes them; prints the song data's own size beside it.
#   run_sizes.py SONG.asm...
import sys

ENDMARK, DRUM0 = 0xFF, 0xF0


def number(text):
    text = text.strip()
    return int(text[1:], 16) if text[0] in "#$" else int(text)


def sizes(path):
    patterns, data = [], 0
    for line in open(path):
        words = line.split(";")[0].strip()
        if words.startswith(".p") and len(words.split()) == 1:
            patterns.append([])
        elif words.startswith("dw"):
            data += 2
        elif words.startswith("db") and patterns:
            row = [number(b) for b in words[2:].split(",")]
            data += len(row)
            if row[0] != ENDMARK:
                patterns[-1].append(row[1:] if DRUM0 <= row[0] < ENDMARK else row)
    runs = 0
    for rows in patterns:
        for channel in range(8):
            values = [row[channel] for row in rows]
            runs += sum(1 for i, v in enumerate(values) if i == 0 or v != values[i - 1])
    return data, runs


for path in sys.argv[1:]:
    data, runs = sizes(path)
    print("%-32s song data %6d bytes, %5d runs, %6d bytes" % (path, data, runs, runs * 6))
