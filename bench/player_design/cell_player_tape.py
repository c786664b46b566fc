# Lays a song out as the cell player's gap reads it, and writes the
# schedule a run checks it against:
#   cell_player_tape.py SONG OUT.asm SCHEDULE [EDITION]
# SONG is a song source as xm2korvel writes it (edition a, the default, or
# b), or a file of
# rows, one a line: the row's length in row steps, its eight values and a
# drum (0 to 7) or -1, e.g. "400 24 30 36 48 61 72 97 144 -1".
#
# A row of the tape (cell_player_gen.py's gap reads it, in this order): its
# gap in cells, the next row's control pair's place (cells from this row's
# start, less 2), the entry of the chain that reads the gap's cells, its
# flags and the count of channels it sets; the sounding channels when they
# change; a (record, value, phase at the gap's end, 0) for each channel set;
# the wait's count of 14 T and the drum's pairs of cells, the wait's pad (0
# to 13 T more), the drum's steps when it has one, the rounds the next
# row's control pair counts, and the next row's address when it is not the
# next. A row that changes nothing and plays no
# drum is merged into the one before. After the last row, a 0 and the
# address of the row the song loops to. The order list is laid out once,
# then its loop section once more, which the end loops to: the loop's first
# row then always follows the song's last.
import sys

import cell_player_gen as gen

ROW_CELLS = 2  # cells of a row step: 275 T


# Each edition's end of a pattern, and its rows' first bytes that are drums:
# (first drum code, codes, end of the range read as a drum byte).
EDITIONS = {"a": (0xFF, 0xF0, 8, 0xFE), "b": (0x01, 0x02, 8, 0x09)}


def song_rows(path, edition="a"):
    end_marker, drum0, drums, drum_last = EDITIONS[edition]
    text = open(path).read()
    if not text.lstrip().startswith(("module", ";")) and "dw" not in text:
        rows = []
        for line in text.splitlines():
            f = line.split()
            if f:
                rows.append((int(f[0]), [int(x) for x in f[1:9]], int(f[9])))
        return rows, 0
    # A song source: labels, dw and db lines.
    labels, items, order, loop = {}, [], [], 0
    for raw in text.splitlines():
        line = raw.split(";")[0].rstrip()
        if not line.strip():
            continue
        if not line[0].isspace():
            labels[line.strip().rstrip(":")] = len(items)
            continue
        op, _, args = line.strip().partition(" ")
        for a in args.split(","):
            items.append((op.lower(), a.strip()))

    def number(s):
        s = s.strip()
        return int(s[1:], 16) if s.startswith("#") else int(s[:-1], 16) if s.lower().endswith("h") else int(s)

    at = labels["module"]
    while True:
        op, a = items[at]
        if number(a) == 0 if not a.startswith(".") else False:
            break
        if at == labels.get(".loop"):
            loop = len(order)
        order.append(a)
        at += 1
    # The patterns' bytes in source order, as the player reads them: a row
    # it misreads (a note where a drum byte may stand) goes on into the
    # bytes that follow, the next pattern's if need be.
    data, offset = [], {}
    for index, (op, a) in enumerate(items):
        offset.setdefault(index, len(data))
        if op == "db":
            data.append(number(a) & 255)
        elif op == "dw" and not a.startswith("."):
            value = number(a)
            data += [value & 255, value >> 8 & 255]
        else:
            data += [0, 0]
    rows_by_pattern = {}
    out = []
    for name in order:
        if name not in rows_by_pattern:
            i = offset[labels[name]]
            tempo = data[i] | data[i + 1] << 8
            i += 2
            rows = []
            while i < len(data) and data[i] != end_marker:
                first = data[i]
                drum = -1
                if drum0 <= first <= drum_last:
                    drum = first - drum0 if first < drum0 + drums else -1
                    i += 1
                if i + 8 > len(data):
                    break
                rows.append((max(20, tempo - 256), data[i:i + 8], drum))
                i += 8
            rows_by_pattern[name] = rows
        out.append(rows_by_pattern[name])
    flat = [r for p in out for r in p]
    loop_row = sum(len(p) for p in out[:loop])
    return flat, loop_row


def played(v):
    # Values 1 and 2 play two octaves and an octave lower (4), 3 and up as
    # they are: a value of 2 needs an edge in every cell, past the ring's
    # capacity.
    while 0 < v < 3:
        v *= 2
    return v


CAPACITY = 0.8  # the ring's edges a cell, the sum of 2 / v, that the loop keeps up with


def within_capacity(values):
    # The row's values, the lowest raised an octave at a time while the
    # channels need more edges than the loop writes: past it, a channel
    # falls behind, and a row that sets it again could leave S out of range.
    values = list(values)
    while sum(2 / v for v in values if v) > CAPACITY:
        low = min(range(8), key=lambda c: values[c] if values[c] else 999)
        values[low] *= 2
    return values


def merged_rows(rows, loop_row):
    # One pass, a row that changes nothing and plays no drum merged into the
    # one before; the first row and the loop's stay rows. Gives the rows and
    # the loop row's index among them.
    merged, loop_index = [], 0
    for i, (steps, values, drum) in enumerate(rows):
        values = within_capacity([played(v) for v in values])
        if merged and i != loop_row and drum < 0 and values == merged[-1][1]:
            merged[-1][0] += steps
            continue
        if i == loop_row:
            loop_index = len(merged)
        merged.append([steps, values, drum])
    return merged, loop_index


def encode(c, label, row, state, origin, start_cell, whole, jump):
    # A row's lines and schedule entry, after the row whose values are
    # state; origin: each channel's note's start cell, updated. whole: the
    # row sets every sounding channel and links them (the loop's row, which
    # follows two rows). jump: the label of the row after it, if not the next.
    steps, values, drum = row
    cells = steps * ROW_CELLS
    pairs = gen.DRUM_PAIRS if drum >= 0 else 0
    changed = [ch for ch in range(8) if values[ch] != state[ch]]
    for ch in changed:
        origin[ch] = start_cell
    # A drum's gap outlasts the channels' leads: the channels it holds are
    # set again, in their phase; the loop's row sets them all.
    held = [ch for ch in range(8) if ch not in changed and values[ch]] if drum >= 0 or whole else []
    if whole:
        for ch in held:
            origin[ch] = start_cell
    sounding = [ch for ch in range(8) if values[ch]]
    links = whole or sounding != [ch for ch in range(8) if state[ch]]
    work = 2
    while True:
        g = work + 2 * pairs
        sets = [(ch, state[ch], values[ch], (start_cell + g - origin[ch]) % values[ch] if values[ch] else 0)
                for ch in sorted(changed + held)]
        before, after = gen.row_tstates(c, work, pairs, [(o, n, a) for _, o, n, a in sets],
                                        (sounding or list(range(8))) if links else None, jump is not None)
        wait = g * 275 // 2 - before - after
        if wait >= gen.DELAY_LOOP:
            break
        work += 2
    if work > gen.WORK_MOST:
        sys.exit("%s: its work takes %d cells" % (label, work))
    cells = max(cells, g + 2)
    count, pad = divmod(wait, gen.DELAY_LOOP)
    rounds = (cells - 2 - g) // 256 + 1
    mask = sum(1 << ch for ch in (sounding or range(8)))
    flags = (128 if links else 0) | (64 if jump else 0)
    lines = ["%s:\tdb %d,%d\n\tdw chain_end-%d\n\tdb %d,%d\n" % (label, g, (cells - 2) & 255, 3 * (g - 1), flags,
                                                                len(sets))]
    if links:
        lines.append("\tdb %d,0\n" % mask)
    if sets:
        lines.append("\tdb %s\n" % ",".join("%d,%d,%d,0" % (16 * ch, n, a) for ch, _, n, a in sets))
    lines.append("\tdb %d,%d\n\tdw pad%d\n" % (count, pairs, pad))
    if pairs:
        lines.append("\tdw drum%d\n" % drum)
    lines.append("\tdw %d\n" % rounds)
    if jump:
        lines.append("\tdw %s\n" % jump)
    return lines, (start_cell, g, values, changed + (held if whole else []), pairs), cells


def lay_out(rows, loop_row):
    # The rows in play order once, the loop's row as it follows the row
    # before it; the last row goes on to the loop's row as it follows the
    # last (a row of its own, "again"), which goes on to the row after the
    # loop's. The schedule: the first pass, then the second, which repeats.
    c = gen.costs()
    merged, loop = merged_rows(rows, loop_row)
    last = len(merged) - 1
    lines, schedule = [], []
    state, origin, start = [0] * 8, [0] * 8, 0
    for k, row in enumerate(merged):
        got, entry, cells = encode(c, "row%d" % k, row, state, origin, start, k == loop, "again" if k == last else None)
        lines += got
        schedule.append(entry)
        state, start = list(row[1]), start + cells
    loop_index = len(schedule)
    for k in range(loop, last + 1):
        after = "again" if k == last else None
        if k == loop:
            after = "row%d" % (loop + 1) if loop < last else "again"
        got, entry, cells = encode(c, "again" if k == loop else "x", merged[k], state, origin, start, k == loop, after)
        if k == loop:
            lines += got
        schedule.append(entry)
        state, start = list(merged[k][1]), start + cells
    return lines, schedule, loop_index, start


def main():
    rows, loop_row = song_rows(sys.argv[1], sys.argv[4] if len(sys.argv) > 4 else "a")
    lines, schedule, loop_index, end = lay_out(rows, loop_row)
    with open(sys.argv[3] + ".end", "w") as out:
        out.write("%d\n" % end)
    with open(sys.argv[2], "w") as out:
        out.writelines(lines)
    with open(sys.argv[3], "w") as out:
        out.write("loop %d\n" % loop_index)
        for start, g, values, changed, pairs in schedule:
            out.write("%d %d %s %s %d\n" % (start, g, " ".join(map(str, values)),
                                            ",".join(map(str, changed)) if changed else "-", pairs))


if __name__ == "__main__":
    main()
