# Lays a song out as the cell player's gap reads it, and writes the
# schedule a run checks it against:
#   [CELL_PLAYER_ROWS=HEX] cell_player_tape.py SONG OUT.asm SCHEDULE [EDITION [FORM]]
# SONG is a song source as xm2korvel writes it (edition a, the default, or
# b), or a file of rows, one a line: the row's length in row steps, its
# eight values and a drum (0 to 7) or -1, e.g. "400 24 30 36 48 61 72 97
# 144 -1". FORM, "order" or "blocks", and CELL_PLAYER_ROWS: main().
#
# A row of the tape (cell_player_gen.py's gap reads it, in this order): its
# gap in cells, the next row's control pair's place (cells from this row's
# start, less 2), the entry of the chain that reads the gap's cells, its
# flags and the count of channels it sets; the sounding channels when they
# change; a (record, phase at the gap's end, value) for each channel set;
# the wait's count of 14 T and the drum's pairs of cells, the wait's pad (0
# to 13 T more), the drum's steps when it has one, the rounds the next
# row's control pair counts, and the next row's address when it is not the
# next (with a call, the address to return to after it). A row that changes
# nothing and plays no drum is merged into the one before. In play order
# (lay_out) the order list is laid out once, then its loop section once
# more, which the end loops to: the loop's first row then always follows
# the song's last. By patterns (lay_out_blocks) each pattern's rows are laid
# out once, with a copy of its first row for each place in the order list.
import os
import sys

import cell_player_gen as gen

ROW_CELLS = 2  # cells of a row step: 275 T


# Each edition's end of a pattern, and its rows' first bytes that are drums:
# (first drum code, codes, end of the range read as a drum byte).
EDITIONS = {"a": (0xFF, 0xF0, 8, 0xFE), "b": (0x01, 0x02, 8, 0x09)}


def song_rows(path, edition="a"):
    # The rows in play order, and the loop row's index.
    order, rows_by_pattern, loop = song_patterns(path, edition)
    out = [rows_by_pattern[name] for name in order]
    flat = [r for p in out for r in p]
    loop_row = sum(len(p) for p in out[:loop])
    return flat, loop_row


def song_patterns(path, edition="a"):
    # The order list's patterns, each pattern's rows as the player reads
    # them from its start, and the loop's place in the order; a file of
    # rows is one pattern.
    end_marker, drum0, drums, drum_last = EDITIONS[edition]
    text = open(path).read()
    if not text.lstrip().startswith(("module", ";")) and "dw" not in text:
        rows = []
        for line in text.splitlines():
            f = line.split()
            if f:
                rows.append((int(f[0]), [int(x) for x in f[1:9]], int(f[9])))
        return ["rows"], {"rows": rows}, 0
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
    return order, rows_by_pattern, loop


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
    # channels need more edges than the loop writes, and the highest halved
    # (an octave up) while its lead does not outlast a round of the sounding
    # channels (one pair for each, and one for each period they need: n /
    # (1 - the sum of 2/v) pairs, with 4 cells to spare; alone, a channel is
    # tested every pair): past either, a channel falls behind, and a row
    # that sets it again could leave S out of range.
    values = list(values)
    for _ in range(64):
        sounding = [v for v in values if v]
        need = sum(2 / v for v in sounding)
        if need > CAPACITY:
            low = min(range(8), key=lambda c: values[c] if values[c] else 999)
            values[low] *= 2
            continue
        visit = 2 * len(sounding) / (1 - need) + 4 if len(sounding) > 1 else 0
        late = [c for c in range(8) if values[c] and gen.lead_of(values[c]) < visit]
        if not late:
            break
        high = max(late, key=lambda c: values[c])
        values[high] = (values[high] + 1) // 2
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


def encode(c, label, row, state, origin, start_cell, whole, nxt=("next",)):
    # A row's lines and schedule entry, after the row whose values are
    # state; origin: each channel's note's start cell, updated. whole: the
    # row sets every sounding channel and links them (a row that follows
    # more than one row). nxt: how the row goes on, ("next",) to the row
    # laid out after it, ("jump", LABEL), ("call", LABEL, RETURN_LABEL) or
    # ("return",) (cell_player_gen.NEXT_KINDS).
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
                                        (sounding or list(range(8))) if links else None, nxt[0])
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
    flags = (128 if links else 0) | gen.NEXT_FLAGS[nxt[0]]
    lines = ["%s:\tdb %d,%d\n\tdw chain_end-%d\n\tdb %d,%d\n" % (label, g, (cells - 2) & 255, 3 * (g - 1), flags,
                                                                len(sets))]
    if links:
        lines.append("\tdb %d,0\n" % mask)
    if sets:
        lines.append("\tdb %s\n" % ",".join("%d,%d,%d" % (16 * ch, a, n) for ch, _, n, a in sets))
    lines.append("\tdb %d,%d\n\tdw pad%d\n" % (count, pairs, pad))
    if pairs:
        lines.append("\tdw drum%d\n" % drum)
    lines.append("\tdw %d\n" % rounds)
    if len(nxt) > 1:
        lines.append("\tdw %s\n" % ",".join(nxt[1:]))
    return lines, (start_cell, g, values, changed + (held if whole else []), pairs), cells


def lay_out(rows, loop_row, jumps):
    # The rows in play order once, the loop's row as it follows the row
    # before it; the last row goes on to the loop's row as it follows the
    # last (a row of its own, "again"), which goes on to the row after the
    # loop's. The schedule: the first pass, then the second, which repeats.
    c = gen.costs()
    merged, loop = merged_rows(rows, loop_row)
    last = len(merged) - 1
    units, schedule = [], []
    state, origin, start = [0] * 8, [0] * 8, 0
    for k, row in enumerate(merged):
        label, after = "row%d" % k, "row%d" % (k + 1) if k < last else "again"
        got, entry, cells = encode(c, label, row, state, origin, start, k == loop,
                                   ("jump", "again") if k == last else jumps.get(label, ("next",)))
        units.append((label, got, after if k < last else None))
        schedule.append(entry)
        state, start = list(row[1]), start + cells
    loop_index = len(schedule)
    for k in range(loop, last + 1):
        after = ("jump", "again") if k == last else ("next",)
        if k == loop:
            after = ("jump", "row%d" % (loop + 1) if loop < last else "again")
        elif k < last:
            after = jumps.get("row%d" % k, after)
        got, entry, cells = encode(c, "again" if k == loop else "x", merged[k], state, origin, start, k == loop, after)
        if k == loop:
            units.append(("again", got, None))
        schedule.append(entry)
        state, start = list(merged[k][1]), start + cells
    return units, schedule, loop_index, start


def block_rows(rows):
    # A pattern's rows as a block: a row that changes nothing and plays no
    # drum merged into the one before; the first stays a row.
    merged = []
    for steps, values, drum in rows:
        values = within_capacity([played(v) for v in values])
        if merged and drum < 0 and values == merged[-1][1]:
            merged[-1][0] += steps
            continue
        merged.append([steps, values, drum])
    return merged


def shifted(entry, by):
    start, g, values, changed, pairs = entry
    return start + by, g, values, changed, pairs


def lay_out_blocks(order, rows_by_pattern, loop, jumps):
    # Each pattern's rows laid out once, but its first: a copy of that for
    # each place in the order list (and one more for the loop's place as it
    # follows the song's last), which sets every channel (so it does not
    # depend on the pattern before but for the periods it takes back, which
    # the copy counts) and calls the pattern's other rows with the next
    # place's copy to return to. Every sounding channel starts its phase
    # again at a pattern's first row, so that the shared rows' phases do
    # not depend on the place either. All of a pattern's copies take the
    # longest one's cells, so that its other rows start alike.
    c = gen.costs()
    places = [k for k, name in enumerate(order) if rows_by_pattern[name]]
    if not places:
        sys.exit("no rows")
    loop = next((i for i, k in enumerate(places) if k >= loop), 0)
    names = [order[k] for k in places]
    index = {name: i for i, name in enumerate(dict.fromkeys(names))}
    blocks = {name: block_rows(rows_by_pattern[name]) for name in index}
    last = len(names) - 1

    def copy_label(i):
        return "o%d" % i if i <= last else "again"

    def before(i, again=False):  # the values the place's copy follows
        if again:
            return blocks[names[last]][-1][1]
        return blocks[names[i - 1]][-1][1] if i > 0 else [0] * 8

    def copy(i, label, again=False, cells=None):
        name = names[i]
        steps, values, drum = blocks[name][0]
        ret = copy_label(i + 1) if not again else copy_label(loop + 1)
        nxt = ("call", "p%d_1" % index[name], ret) if len(blocks[name]) > 1 else ("jump", ret)
        row = [cells // ROW_CELLS if cells else steps, values, drum]
        return encode(c, label, row, before(i, again), [0] * 8, 0, True, nxt)

    # Each pattern's first row's cells: the most of its copies'.
    first_cells = {}
    for i in list(range(last + 1)) + [None]:
        got = copy(loop if i is None else i, "x", i is None)
        name = names[loop if i is None else i]
        first_cells[name] = max(first_cells.get(name, 0), got[2])
    units, schedule = [], []
    copies = {}
    for i in range(last + 1):
        copies[i] = copy(i, copy_label(i), cells=first_cells[names[i]])
        units.append((copy_label(i), copies[i][0], None))
    again = copy(loop, "again", True, first_cells[names[loop]])
    units.append(("again", again[0], None))
    shared = {}
    for name, b in index.items():
        rows = blocks[name]
        state, origin, start, entries = list(rows[0][1]), [0] * 8, first_cells[name], []
        for k in range(1, len(rows)):
            label, after = "p%d_%d" % (b, k), "p%d_%d" % (b, k + 1)
            ends = k == len(rows) - 1
            got, entry, cells = encode(c, label, rows[k], state, origin, start, False,
                                       ("return",) if ends else jumps.get(label, ("next",)))
            units.append((label, got, None if ends else after))
            entries.append(entry)
            state, start = list(rows[k][1]), start + cells
        shared[name] = (entries, start)

    start = 0

    def play(i, first):
        nonlocal start
        entries, length = shared[names[i]]
        schedule.append(shifted(first[1], start))
        schedule.extend(shifted(e, start) for e in entries)
        start += length

    for i in range(last + 1):
        play(i, copies[i])
    loop_index = len(schedule)
    play(loop, again)
    for i in range(loop + 1, last + 1):
        play(i, copies[i])
    return units, schedule, loop_index, start


def size_of(lines):
    # The bytes of a row's lines.
    n = 0
    for line in "".join(lines).splitlines():
        f = line.split(None, 1)
        if len(f) == 2 and f[0] in ("db", "dw"):
            n += (1 if f[0] == "db" else 2) * len(f[1].split(","))
        elif len(f) == 2 and f[0].endswith(":") and f[1].startswith("db"):
            n += len(f[1][2:].split(","))
    return n


LOW_ROWS = 0x6000  # the room below the player: its rows up to 32767


def regions_jumps(units, rows_at):
    # The rows laid out from rows_at up to 65535, then from LOW_ROWS up to
    # 32767: a row that would go on to the next at the end of a region
    # jumps to it instead (2 bytes more). Gives those rows' jumps and the
    # labels that start a region, or None if the rows do not fit.
    regions = [(rows_at, 0x10000), (LOW_ROWS, 0x8000)]
    jumps, starts = {}, []
    r, at, prev = 0, rows_at, None
    for label, lines, after in units:
        size = size_of(lines) + (2 if after else 0)  # room for the jump it may need
        if at + size > regions[r][1]:
            r += 1
            if r == len(regions):
                return None
            if prev is not None and prev[2]:
                jumps[prev[0]] = ("jump", prev[2])
            at = regions[r][0]
            starts.append((label, regions[r][0]))
        at += size_of(lines)
        prev = (label, lines, after)
    return jumps, starts


def main():
    # CELL_PLAYER_ROWS: the address of the player's label "rows" (hex),
    # where the rows start; with it the rows that do not fit up to 65535
    # go on below the player, and a song laid out in play order that does
    # not fit even so is laid out by patterns (lay_out_blocks). A fifth
    # argument "blocks" or "order" chooses the form.
    edition = sys.argv[4] if len(sys.argv) > 4 else "a"
    form = sys.argv[5] if len(sys.argv) > 5 else None
    rows_at = int(os.environ["CELL_PLAYER_ROWS"], 16) if os.environ.get("CELL_PLAYER_ROWS") else None

    def lay(form, jumps):
        if form == "blocks":
            return lay_out_blocks(*song_patterns(sys.argv[1], edition), jumps)
        return lay_out(*song_rows(sys.argv[1], edition), jumps)

    starts = []
    if rows_at is None:
        units, schedule, loop_index, end = lay(form, {})
    else:
        for tried in [form] if form else ["order", "blocks"]:
            units = lay(tried, {})[0]
            placed = regions_jumps(units, rows_at)
            if placed:
                break
        if not placed:
            sys.exit("%s: its rows do not fit (%d bytes)" % (sys.argv[1], sum(size_of(u[1]) for u in units)))
        jumps, starts = placed
        units, schedule, loop_index, end = lay(tried, jumps)
        sys.stderr.write("%s: laid out %s, %d bytes of rows\n" % (sys.argv[1], "by patterns" if tried == "blocks"
                                                                  else "in play order", sum(size_of(u[1]) for u in units)))
    lines = []
    begins = dict(starts)
    for label, got, _ in units:
        if label in begins:
            lines.append("\torg #%04x\n%s" % (begins[label], "low_rows:\n" if begins[label] == LOW_ROWS else ""))
        lines += got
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
