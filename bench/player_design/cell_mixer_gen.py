# Writes cell_mixer.asm: the cell mixer's 27 cell bodies, one per level S
# (0 to 8) and kind (even cell; odd cell that writes a period; odd cell
# that moves to the next channel), each with its two OUTs placed so that the
# pulse is 12 S T-states wide and centred at the same place in every cell.
#   cell_mixer_gen.py > cell_mixer.asm
#
# Layout: the bodies of level S sit in page BASE+S: the moving cell at #00,
# the even cell at #40, the writing cell at #80. Memory:
#   LEV   page of 256 signed changes of S, one a cell (a ring)
#   REC   channel records, 8 bytes each, linked in a ring:
#         +0 E' low cells, +1 D' high cells, +2 C' #10, +3 B' lead,
#         +4 L' next rising cell, +5 H' LEV, +6 the next record's address
# Registers, the same at every cell start:
#   main  C #10 (port and high level), D 0 (low level), E the cell's number,
#         H the cell's page (BASE+S), L its body
#   alt   the current channel's record: D' high cells, E' low cells, B'
#         lead (bit 4 clear, so that OUT (C),B is low), C' #10, HL' the LEV
#         cell of its next rise
#   SP    the current record + 6
import sys

BASE = 0x80
LEV = 0x90
EVEN_T, ODD_T = 137, 138


# A body is a list of blocks: (name, the blocks it must follow, its
# instructions as (text, T-states)); the generator tries the blocks' orders.
def level(first=""):
    # The change of S at the next cell, read and cleared; A the next page.
    return [("a", first, [("ld a,h", 4)]), ("b", "", [("inc e", 4)]), ("c", "b", [("ld l,e", 4)]),
            ("d", "a", [("ld h,LEV", 7)]), ("e", "acd", [("add a,(hl)", 7)]), ("f", "e", [("ld (hl),d", 7)])]


# Even cell: its level, then whether the current channel is due (its next
# rise within B' cells of the cell the odd cell reads), which picks the odd
# cell's body: carry (due) #80, else #00. It also stores the channel's next
# rise in its record, which the moving cell would otherwise have to do.
EVEN = level() + [
    ("g", "e", [("ld b,a", 4)]),
    ("h", "bg", [("ld a,e", 4), ("exx", 4), ("push hl", 11), ("pop hl", 10), ("cpl", 4), ("add a,l", 4),
                 ("cp b", 4), ("exx", 4)]),
    ("i", "f", [("ld l,d", 4)]), ("j", "hi", [("rr l", 8)]), ("k", "fg", [("ld h,b", 4)])]

# Odd cell, due: a period of the channel, +1 at its rise and -1 at its fall,
# written before the ring is read.
WRITE = [("w", "", [("exx", 4), ("inc (hl)", 11), ("ld a,l", 4), ("add a,d", 4), ("ld l,a", 4),
                    ("dec (hl)", 11), ("ld a,l", 4), ("add a,e", 4), ("ld l,a", 4), ("exx", 4)])] + level("w") + [
    ("g", "ef", [("ld h,a", 4)]), ("i", "f", [("ld l,#40", 7)])]

# Odd cell, not due: the next channel's record into the alternate set.
MOVE = [("m", "", [("exx", 4), ("pop hl", 10), ("ld sp,hl", 6), ("pop de", 10), ("pop bc", 10),
                   ("pop hl", 10), ("exx", 4)])] + level() + [("g", "ef", [("ld h,a", 4)]), ("i", "f", [("ld l,#40", 7)])]

KINDS = (("move", MOVE, ODD_T, 0x00), ("even", EVEN, EVEN_T, 0x40), ("write", WRITE, ODD_T, 0x80))


def orders(blocks):
    # Every order of the blocks that keeps their constraints, flattened.
    def walk(done, left):
        if not left:
            yield []
            return
        for k, (name, after, body) in enumerate(left):
            if all(a in done for a in after):
                for rest in walk(done + name, left[:k] + left[k + 1:]):
                    yield body + rest
    yield from walk("", blocks)


# What the main-set instructions read and write of H and L.
READS = {"ld a,h": "H", "ld l,e": "", "add a,(hl)": "HL", "ld (hl),d": "HL", "ld (hl),0": "HL", "rr l": "L",
         "jp (hl)": "HL"}
WRITES = {"ld l,e": "L", "ld h,LEV": "H", "ld l,d": "L", "ld l,0": "L", "rr l": "L", "ld h,b": "H", "ld h,a": "H",
          "ld l,#40": "L"}


def dead_hl(texts, i):
    # Whether the main HL is written before it is read from boundary i on,
    # with no alternate set in use at i.
    alt = sum(t == "exx" for t in texts[:i]) % 2
    if alt:
        return False
    for r in "HL":
        for t in texts[i:] + ["jp (hl)"]:
            if t == "exx":
                alt ^= 1
            if alt:
                continue
            if r in READS.get(t, ""):
                return False
            if r in WRITES.get(t, ""):
                break
    return True


A_READERS = ("add a,(hl)", "ld b,a", "ld h,a", "cpl", "add a,l", "add a,d", "add a,e", "cp b", "ld l,a")


def dead_a(texts, i):
    # Whether A is written before it is read from boundary i on.
    for t in texts[i:]:
        if t.startswith("ld a,") or t == "xor a":
            return True
        if t in A_READERS:
            return False
    return True


# The register that holds the low level in the alternate set, or None
# where the low OUT there is OUT (C),0 (ED 71, a zero on the 48K's NMOS Z80).
ALT_LOW = "b"


def outs_at(texts, i, alt, high):
    # The ways to sound a level at boundary i: (T-states before the write
    # more than OUT (C),r takes, lines). OUT (n),A writes 1 T-state later in
    # its length than OUT (C),r, so with a load of A it starts 3 or 6
    # T-states earlier.
    low = ALT_LOW if alt else "d"
    if high:
        ways = [(0, ["out (c),c"])]
    elif low is None:
        ways = [(0, ["db #ed,#71\t\t; out (c),0"])]
    else:
        ways = [(0, ["out (c),%s" % low])]
    if dead_a(texts, i):
        if high or low is not None:
            ways.append((3, ["ld a,%s" % ("c" if high else low), "out (#fe),a"]))
        ways.append((6, ["ld a,#%02x" % (0x10 if high else 0), "out (#fe),a"]))
    return ways


def pad(t, flags, hl=False):
    # Instructions taking t T-states that change nothing the loop keeps
    # (cp 0 only where the flags are not kept, inc hl where HL is not).
    if t == 0:
        return []
    pieces = [(10, "jp $+3"), (9, "ld r,a"), (4, "nop")] + ([] if flags else [(7, "cp 0")])
    pieces += [(6, "inc hl")] if hl else []
    for length, text in pieces:
        if length <= t:
            rest = pad(t - length, flags, hl)
            if rest is not None:
                return [text] + rest
    return None


# The flags an instruction sets that a later one reads: kept from the first
# to the second, so that no pad that changes the flags goes between.
KEEP_FROM = {"cp b"}
KEEP_UNTIL = {"rr l"}


# Whether a body of level 0 has two OUTs too, both low, where level 1's
# are: the ULA then delays every cell's OUTs alike, whatever S is.
ZERO_OUTS = False


def place(body, length, level, centre, miss=(0, 0)):
    # The body's lines with its OUTs placed, ending in jp (hl), or None.
    # Boundary i is before instruction i; the OUTs start centre - 6 S and
    # centre + 6 S T-states into the cell (level 0 with ZERO_OUTS: as 1's).
    starts, sets, flags, alt, kept = [0], [0], [False], 0, False
    for text, t in body:
        starts.append(starts[-1] + t)
        alt ^= text == "exx"
        kept = (kept or text in KEEP_FROM) and text not in KEEP_UNTIL
        sets.append(alt)
        flags.append(kept)
    work = starts[-1] + 4
    n = len(body)
    texts = [b[0] for b in body]
    if level == 0 and not ZERO_OUTS:
        rest = pad(length - work, False)
        return None if rest is None else texts + rest + ["jp (hl)"]
    width = max(level, 1)
    outs = (centre - 6 * width + miss[0], centre + 6 * width + miss[1])
    for i in range(n + 1):
        for pre1, high in outs_at(texts, i, sets[i], level > 0):
            first = pad(outs[0] - starts[i] - pre1, flags[i], dead_hl(texts, i))
            if first is None:
                continue
            used = outs[0] - starts[i]
            for j in range(i, n + 1):
                gap = outs[1] - (starts[j] + used + 12)
                end = pad(length - work - used - gap - 24, False)
                if end is None:
                    continue
                for pre2, low in outs_at(texts, j, sets[j], False):
                    second = pad(gap - pre2, flags[j], dead_hl(texts, j))
                    if second is None:
                        continue
                    lines = []
                    for k in range(n + 1):
                        if k == i:
                            lines += first + high
                        if k == j:
                            lines += second + low
                        if k < n:
                            lines.append(texts[k])
                    return lines + end + ["jp (hl)"]
    return None


# Longer forms of some instructions, 3 T-states more, that shift what
# follows by less than any pad can.
LONGER = {"ld (hl),d": ("ld (hl),0", 10), "ld l,d": ("ld l,0", 7)}


def forms(body):
    slots = [k for k, (text, _) in enumerate(body) if text in LONGER]
    for mask in range(1 << len(slots)):
        form = list(body)
        for bit, k in enumerate(slots):
            if mask >> bit & 1:
                form[k] = LONGER[form[k][0]]
        yield form


# Where no order places the OUTs exactly, the nearest placement is taken:
# the OUTs off by (first, second) T-states, the least total first.
MISSES = sorted(((a, b) for a in range(-4, 5) for b in range(-4, 5)), key=lambda m: (abs(m[0]) + abs(m[1]), m))


def body_for(blocks, length, level, centre):
    bodies = [form for body in orders(blocks) for form in forms(body)]
    for miss in MISSES if level or ZERO_OUTS else [(0, 0)]:
        for form in bodies:
            lines = place(form, length, level, centre, miss)
            if lines is not None:
                return lines, miss
    return None


def total_miss(kind, centre):
    blocks, length = {k[0]: (k[1], k[2]) for k in KINDS}[kind]
    found = [body_for(blocks, length, s, centre) for s in range(9)]
    return sum(999 if f is None else abs(f[1][0]) + abs(f[1][1]) for f in found)


def layout(centre):
    bodies = {}
    for level in range(9):
        for kind, blocks, length, offset in KINDS:
            found = body_for(blocks, length, level, centre)
            if found is None:
                return None
            bodies[(level, offset, kind)] = found
    return bodies


def main():
    centre = min(range(48, 80), key=lambda c: sum(total_miss(k[0], c) for k in KINDS))
    bodies = layout(centre)
    if bodies is None:
        sys.exit("no placement")
    out = sys.stdout
    out.write("; Generated by cell_mixer_gen.py: the cell mixer's bodies. A pulse's\n")
    out.write("; OUTs start %d - 6 S and %d + 6 S T-states into its cell.\n" % (centre, centre))
    out.write("CENTRE\tequ %d\nLEV\tequ #%02x\n\n" % (centre, LEV))
    for (level, offset, kind), (lines, miss) in sorted(bodies.items()):
        note = "" if miss == (0, 0) else ", OUTs off by %+d and %+d T" % miss
        out.write("\torg #%02x%02x\t\t; %s, S = %d%s\n" % (BASE + level, offset, kind, level, note))
        out.write("".join("\t%s\n" % line for line in lines))
    out.write("\tend\n")


if __name__ == "__main__":
    main()
