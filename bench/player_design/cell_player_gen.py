# Writes cell_player.asm: a cell player. The cell mixer's loop for eight
# channels (cell_mixer_gen.py's bodies), a control pair of cells once per
# round of the ring that tests the keyboard and counts the row down, and a
# silent gap at each row that changes something, in which the row's work is
# done; the gap keeps absolute time, so that every channel resumes where it
# would have been without it.
#   cell_player_gen.py [--zero-outs] > cell_player.asm
# cell_player_tape.py lays a song out in the form the gap reads, with each
# row's gap length and wait worked out from the T-states this file gives
# its gap code (costs()).
#
# Memory, pages of 256 bytes:
#   BASE+S  (S = 0..8) the bodies of level S: move #00, even #40, write #80,
#           the control pair's odd cell #C0, the gap's entry #F0
#   BASE+9+S  the control pair's even cell at #40 (the ring's marker, +9 in
#           the entry of the pair's first cell, leads there)
#   LEV     the ring: 256 signed changes of S, one a cell
#   REC     eight channel records of 16 bytes, linked in a ring:
#           +0 E' low cells, +1 D' high cells, +2 C' #10, +3 B' lead,
#           +4 L' next rise, +5 H' LEV, +6 the next record, +8 the value
#   LEADS, UNDOS  each value's lead and its periods to take back
#   PADS    the wait's pads' addresses
# The gap code and the drums' steps follow at CODE; the song's rows at the
# label "rows".
import sys

import cell_mixer_gen as cm

BASE = 0x80
LEV = 0x92
REC = 0x93
LEADS = 0x94
UNDOS = 0x95
PADS = 0x96
CODE = 0x9660
CENTRE = 59
LEAD_MOST = 80
LEAD_LEAST = 72
WORK_MOST = 190  # cells a row's work may take: with a drum's 64, a gap of at most 254

cm.LEV = LEV
cm.ALT_LOW = None
# --zero-outs: level 0's bodies write low twice too (cm.ZERO_OUTS), so that
# the ULA's contention slows every cell alike.
cm.ZERO_OUTS = "--zero-outs" in sys.argv[1:]
cm.KEEP_FROM = {"cp b", "and #1f", "sub 1"}
cm.KEEP_UNTIL = {"rr l", "jp nz,stop", "sbc a,a"}
cm.A_READERS = cm.A_READERS + ("dec a", "sub 1", "sbc a,a", "and #b0", "add a,#40", "sub 9", "and #1f", "or ixl",
                               "ld b,a")
cm.READS.update({"dec l": "L", "ld (hl),9": "HL"})
cm.WRITES.update({"ld l,b": "L", "ld l,#c0": "L"})


def level_to(l_from):
    # The change of S at the next cell, read and cleared; H the next page,
    # L the next body (l_from: its instruction).
    return [("a", "n", [("ld a,h", 4)]), ("b", "", [("inc e", 4)]), ("c", "b", [("ld l,e", 4)]),
            ("d", "a", [("ld h,LEV", 7)]), ("e", "acd", [("add a,(hl)", 7)]), ("f", "e", [("ld (hl),d", 7)]),
            ("g", "ef", [("ld h,a", 4)]), ("i", "fn", [l_from])]


# The control pair's odd cell: the row's count of rounds (IX) down; at 0 the
# next cell is the gap's entry.
CTL_ODD = [("n", "", [("dec ix", 10), ("ld a,ixh", 8), ("or ixl", 8), ("sub 1", 7), ("sbc a,a", 4), ("and #b0", 7),
                      ("add a,#40", 7), ("ld b,a", 4)])] + level_to(("ld l,b", 4))

# The control pair's even cell: a key stops the player; the marker goes back
# into its entry for the next round; the odd cell is the pair's.
CTL_EVEN = [("k", "", [("xor a", 4), ("in a,(#fe)", 11), ("cpl", 4), ("and #1f", 7), ("jp nz,stop", 10)]),
            ("a", "k", [("ld a,h", 4)]), ("b", "", [("inc e", 4)]), ("c", "b", [("ld l,e", 4)]),
            ("d", "a", [("ld h,LEV", 7)]), ("e", "acd", [("add a,(hl)", 7)]), ("f", "e", [("ld (hl),d", 7)]),
            ("r", "f", [("dec l", 4), ("ld (hl),9", 10)]), ("s", "e", [("sub 9", 7)]), ("t", "rs", [("ld h,a", 4)]),
            ("u", "r", [("ld l,#c0", 7)])]

# The writing cell also clears bit LEAD_CLEARED of the lead in B' until the
# next record is loaded: the even cell right after a write then tests a
# lead of 4 as 0. That lets 255 have a lead of 4 (it outlasts the control
# pair's 4 cells between two tests), though a period written at distance 3
# reads as due again 2 cells on (3 + 255 - 2 wraps to 0); no other value
# can be due again so soon (v - 2 is past its lead from 179 up, and up to
# 178 the lead, 80, keeps the bit clear).
LEAD_CLEARED = 2


# The period's rise and fall: A keeps the fall's place, so the prototype's
# second ld a,l is not needed; it pays for half the clearing.
WRITE_PERIOD = [("exx", 4), ("inc (hl)", 11), ("ld a,l", 4), ("add a,d", 4), ("ld l,a", 4), ("dec (hl)", 11),
                ("add a,e", 4), ("ld l,a", 4), ("exx", 4)]


def writes_clearing():
    # The writing cell's blocks with the clearing at each place between its
    # exx and exx: bodies() keeps the one whose OUTs fall nearest.
    for at in range(1, len(WRITE_PERIOD)):
        body = WRITE_PERIOD[:at] + [("res %d,b" % LEAD_CLEARED, 8)] + WRITE_PERIOD[at:]
        yield [(n, a, body) if n == "w" else (n, a, b) for n, a, b in cm.WRITE]


WRITES_CLEARING = list(writes_clearing())

# (name, blocks, T-states, page offset of S, body offset)
KINDS = (("move", cm.MOVE, 138, 0, 0x00), ("even", cm.EVEN, 137, 0, 0x40), ("write", WRITES_CLEARING, 138, 0, 0x80),
         ("control odd", CTL_ODD, 138, 0, 0xC0), ("control even", CTL_EVEN, 137, 9, 0x40))
BODY_ROOM = {0x00: 64, 0x40: 64, 0x80: 64, 0xC0: 48}


# ---------------------------------------------------------------- T-states
def tstates(line):
    # The T-states of one instruction as the gap code writes it.
    t = line.split(";")[0].strip().lower()
    op, _, args = t.partition(" ")
    a = [x.strip() for x in args.split(",")] if args else []
    idx = any("(ix" in x or "(iy" in x for x in a)
    xy = any(x in ("ix", "iy") for x in a)
    half = any(x in ("ixh", "ixl", "iyh", "iyl") for x in a)
    if op == "db":
        return 12 if t.startswith("db #ed,#71") else None
    if op in ("nop", "exx", "di", "ei", "cpl", "rrca", "rlca", "scf", "ccf") or t == "ex de,hl":
        return 4
    if op == "neg":
        return 8
    if op == "jp":
        return 4 if a == ["(hl)"] else 8 if a in (["(ix)"], ["(iy)"]) else 10
    if op == "jr":
        return 12
    if op == "call":
        return 17
    if op == "ret":
        return 10 if not a else None
    if op == "push":
        return 15 if xy else 11
    if op == "pop":
        return 14 if xy else 10
    if op in ("inc", "dec"):
        if a[0] == "(hl)":
            return 11
        if idx:
            return 23
        if a[0] in ("ix", "iy"):
            return 10
        if a[0] in ("bc", "de", "hl", "sp"):
            return 6
        return 8 if half else 4
    if op == "out":
        return 11 if a[0].startswith("(#") else 12
    if op == "in":
        return 11 if a[1].startswith("(#") else 12
    if op in ("add", "adc", "sbc", "sub", "and", "or", "xor", "cp"):
        if op in ("add", "adc", "sbc") and a[0] in ("hl", "ix", "iy"):
            return 15 if a[0] != "hl" or op != "add" else 11
        src = a[-1]
        if idx:
            return 19
        if half:
            return 8
        if src == "(hl)":
            return 7
        if src in "abcdehl":
            return 4
        return 7
    if op in ("srl", "rr", "rl", "rrc", "rlc", "sla", "sra"):
        return 23 if idx else 15 if a[-1] == "(hl)" else 8
    if op == "bit":
        return 20 if idx else 12 if a[1] == "(hl)" else 8
    if op in ("res", "set"):
        return 23 if idx else 15 if a[1] == "(hl)" else 8
    if op == "ld":
        d, s = a
        if d in ("i", "r") or s in ("i", "r"):
            return 9
        if d == "sp":
            return 6 if s == "hl" else 10 if s == "ix" or not s.startswith("(") else 20
        if idx:
            return 19
        if d in ("ix", "iy"):
            return 20 if s.startswith("(") else 14
        if s in ("ix", "iy") or (d.startswith("(") and s in ("ix", "iy", "sp", "bc", "de")):
            return 20
        if half:
            return 11 if not (s in "abcdehl" or s in ("ixh", "ixl", "iyh", "iyl")) else 8
        if d in ("bc", "de", "hl"):
            if s.startswith("("):
                return 16 if d == "hl" else 20
            return 10
        if d.startswith("(") and s == "hl":
            return 16
        if d.startswith("(") and d != "(hl)" and d not in ("(bc)", "(de)"):
            return 13
        if s.startswith("(") and s not in ("(hl)", "(bc)", "(de)"):
            return 13
        if d == "(hl)":
            return 7 if s in "abcdehl" else 10
        if s in ("(hl)", "(bc)", "(de)") or d in ("(bc)", "(de)"):
            return 7
        if s in "abcdehl" or s in ("i", "r"):
            return 4 if s not in ("i", "r") else 9
        return 7
    return None


# ---------------------------------------------------------------- the gap
# Each piece of the gap's code: (name, lines). The costs of the pieces, and
# how many times a row runs each, give its T-states (costs, row_tstates).
def pad_lines(t, seven="ld a,0", six="inc hl"):
    # Lines taking exactly t T-states (t >= 12 or 0, 4, 7, 8...): nops, and
    # the instructions of 7 and 6 T given (six None: none of 6 T).
    for fours in range(t // 4 + 1):
        for sixes in range(3 if six else 1):
            rest = t - 4 * fours - 6 * sixes
            if rest >= 0 and rest % 7 == 0:
                return ["nop"] * fours + [six] * sixes + [seven] * (rest // 7)
    return None


PAD_BASE = 8  # the wait's pads take 8 to 21 T (9: ld r,a, which changes only R)
PAD_COUNT = 14
DELAY_LOOP = 14
DRUM_PULSE = 26  # T-states a drum's pulse lasts: about the level of two channels


def drum_cell(length, last):
    # One cell of a drum burst: the pulse if the step sounds. A, the flags
    # changed; DE the step, moved on after a pair.
    head = ["ld a,(de)"] if not last else ["ld a,(de)", "inc de"]
    body = head + ["out (#fe),a"] + pad_lines(DRUM_PULSE - 15, six=None) + ["xor a", "out (#fe),a"]
    tail = ["dec b", "jp nz,dr_pair"] if last else []
    used = sum(tstates(x) for x in body + tail)
    return body + pad_lines(length - used, six=None) + tail


def gap_pieces():
    p = []
    p.append(("entry", ["gap:",
        "ld (gsp),sp", "exx", "push hl", "exx",
        "ld a,h", "sub BASE", "ld (gs),a", "ld sp,(sptr)"]))
    # A row, read through SP, a word at a time: its gap in cells G and the
    # next row's control pair's place (cells from this row's start, less 2,
    # mod 256); the consuming chain's entry; its flags (bit 7: the sounding
    # channels follow, a bit each, in a word; bits 6 to 4: how the row goes
    # on, NEXT_FLAGS) and the count of channels it sets; 3 bytes for each:
    # record, phase and value (the record read first, the phase and value
    # popped into C and B once the old value's periods are taken back); then,
    # read where they are used, the wait's count of 14 T and the drum's
    # pairs of cells, the wait's pad, the drum's steps when it has a drum,
    # the rounds the next row's control pair counts, and the next row's
    # address (a jump; a call's with the address to return to).
    p.append(("row", [
        "pop hl", "ld a,l", "ld iyh,a", "add a,e", "ld iyl,a", "ld a,h", "ld (gm),a",
        "ld h,LEV", "ld l,e", "dec l", "dec l", "ld (hl),0",
        "pop ix", "pop hl", "ld (gflags),hl", "bit 7,l", "jp z,gp_nolinks"]))
    # The sounding channels' records linked in a ring in channel order (all
    # eight, silent, when none sounds), and the first the loop goes on with.
    links = ["pop bc", "ld hl,glink"]
    for ch in range(8):
        links += ["rr c", "jp nc,lk%d" % ch, "ld (hl),%d" % (16 * ch), "ld hl,REC*256+%d" % (16 * ch + 6),
                  "lk%d:" % ch]
    links += ["ld a,(glink)", "ld (hl),a", "add a,6", "ld (gsp),a"]
    p.append(("links", links))
    p.append(("no links", ["gp_nolinks:"]))
    # The ring's entries of the gap's cells but its last, read into S and
    # cleared, before the channels are set: what the channels write ahead
    # of the gap's end may then fall anywhere in the ring.
    p.append(("consume", [
        "ld h,LEV", "ld l,e", "ld d,0", "ld a,(gs)", "jp (ix)"]))
    p.append(("consume cell", ["inc l", "add a,(hl)", "ld (hl),d"]))
    # The next row's marker, once the gap's cells are read (it may fall among
    # them, a round on).
    p.append(("changes", ["chain_end:", "ld (gs),a", "ld a,e", "ld hl,gm", "add a,(hl)", "ld l,a", "ld h,LEV",
                          "ld a,(hl)", "add a,9", "ld (hl),a", "ld ixh,REC", "ld a,(gch)", "or a", "jp z,gp_x"]))
    p.append(("change", ["ch_loop:", "pop hl", "ld a,l", "ld ixl,a", "dec sp", "ld a,(ix+8)", "or a",
                         "jp z,un_none"]))
    p.append(("undo", [
        "ld e,a", "ld a,(ix+4)", "sub iyl", "ld c,a", "ld a,iyh", "add a,c", "sbc a,a", "cpl",
        "ld d,a", "ld a,c", "sub (ix+0)", "ld c,a", "sbc a,a", "cpl", "and d", "and c", "ld d,a",
        "ld c,iyl", "ld h,UNDOS", "ld l,e", "ld b,(hl)", "ld h,LEV"]))
    p.append(("undo period", [
        "un_it:", "ld a,c", "add a,d", "ld l,a", "inc (hl)", "ld a,d", "sub (ix+1)", "ld l,a", "sbc a,a", "cpl",
        "and l", "add a,c", "ld l,a", "dec (hl)", "ld a,d", "sub e", "ld l,a", "sbc a,a", "cpl", "and l",
        "ld d,a", "dec b", "jp nz,un_it"]))
    p.append(("undo end", ["jp un_done"]))
    p.append(("no undo", ["un_none:"]))
    p.append(("new", ["un_done:", "pop bc", "ld a,b", "ld (ix+8),a", "or a", "jp z,nw_zero"]))
    p.append(("note", [
        "ld e,a", "srl a", "ld (ix+0),a", "ld d,a", "ld a,e", "sub d", "ld (ix+1),a", "ld d,a",
        "ld h,LEADS", "ld l,e", "ld a,(hl)", "ld (ix+3),a", "ld b,a", "ld a,d", "sub c", "jp c,nw_low",
        "jp z,nw_low"]))
    p.append(("high", ["ld h,LEV", "ld a,iyl", "ld l,a", "inc (hl)", "add a,d", "sub c", "ld l,a", "dec (hl)",
                       "jp nw_next"]))
    p.append(("low", ["nw_low:", "ld h,LEV"]))
    # The gap's lead, gap_lead_of: the record's, or GAP_LEAD_TOP - v if less.
    # A distance that passes 255 ends the writing (its carry).
    p.append(("ahead", ["nw_next:", "ld a,%d" % (GAP_LEAD_TOP - 256), "sub e", "cp b", "jp nc,nw_lead",
                        "ld b,a", "nw_lead:", "ld a,e", "sub c", "ld c,iyl"]))
    p.append(("ahead period", ["nw_pre:", "cp b", "jp nc,nw_pred", "add a,c", "ld l,a", "inc (hl)", "add a,d",
                               "ld l,a", "dec (hl)", "sub d", "sub c", "add a,e", "jp nc,nw_pre"]))
    p.append(("ahead end", ["nw_pred:", "add a,c", "ld (ix+4),a", "jp ch_next"]))
    p.append(("silent", ["nw_zero:", "ld (ix+3),0"]))
    p.append(("next change", ["ch_next:", "ld hl,gch", "dec (hl)", "jp nz,ch_loop"]))
    # The gap's last cell: its entry, with what the channels put there; then
    # the next row's place.
    p.append(("key", [
        "gp_x:", "ld h,LEV", "ld a,iyl", "ld l,a", "ld a,(gs)", "add a,(hl)", "ld (hl),0", "ld c,a",
        "xor a", "in a,(#fe)", "cpl", "and #1f", "jp nz,stop", "pop de"]))
    p.append(("wait loop", ["dl:", "dec e", "jp nz,dl"]))
    p.append(("wait pad", ["pop hl", "jp (hl)"]))
    p.append(("wait end", ["dl_done:", "ld a,d", "or a", "jp z,dr_none"]))
    p.append(("drum", ["ld b,a", "pop de"]))
    p.append(("drum pair", ["dr_pair:"] + drum_cell(137, False) + drum_cell(138, True)))
    p.append(("drum end", ["jp dr_done"]))
    p.append(("no drum", ["dr_none:"]))
    p.append(("after drum", ["dr_done:", "pop ix", "ld a,(gflags)", "bit 6,a", "jp z,gp_seq"]))
    # A row whose bit 6 is set goes on elsewhere: with bit 5 (a call) to the
    # address it ends in, keeping the word after it in gret; with bit 4 (a
    # return) to the address in gret; with neither to the address it ends in.
    p.append(("jump kind", ["bit 5,a", "jp nz,gp_call"]))
    p.append(("return test", ["bit 4,a", "jp nz,gp_ret"]))
    p.append(("jump", ["pop hl", "ld sp,hl"]))
    p.append(("resume", [
        "gp_seq:", "ld (sptr),sp", "ld a,(gsp)", "sub 6", "ld l,a", "ld h,REC", "ld sp,hl", "exx", "pop de",
        "pop bc", "pop hl", "exx", "ld a,c", "add a,BASE", "ld h,a", "ld e,iyl", "ld l,#40", "ld c,#10", "ld d,0",
        "jp (hl)"]))
    p.append(("call", ["gp_call:", "pop hl", "pop de", "ld (gret),de", "ld sp,hl", "jp gp_seq"]))
    p.append(("return", ["gp_ret:", "ld sp,(gret)", "jp gp_seq"]))
    return p


# The ways a row goes on to the next (its bits 6 to 4), and what each takes
# after "after drum".
NEXT_KINDS = ("next", "jump", "call", "return")


def next_tstates(c, kind):
    return {"next": 0, "jump": c["jump kind"] + c["return test"] + c["jump"], "call": c["jump kind"] + c["call"],
            "return": c["jump kind"] + c["return test"] + c["return"]}[kind]


NEXT_FLAGS = {"next": 0, "jump": 64, "call": 64 + 32, "return": 64 + 16}


# What each piece takes and leaves, for the listing.
PIECE_NOTES = {
    "entry": "in: the stub's jump at the start of cell Q (E = Q, H = BASE + S, the current record's next rise in "
             "HL', SP its record + 6); out: gs = S, SP the row",
    "row": "out: IYH = G, IYL = X (Q + G), gm the next marker's place, the old marker cleared at Q - 2 (its "
           "entry holds it alone), IX the chain's entry, gflags and gch",
    "links": "in: the mask's word at SP; out: the records' next addresses, gsp the first record's + 6",
    "consume": "in: E = Q; out: A = S with the cells Q+1 to X-1 read and cleared (jumps into the chain at IX)",
    "changes": "in: A = S; out: gs = S, the next marker planted at Q + gm, IXH = REC",
    "change": "in: SP a channel's 3 bytes; out: IX its record, SP its phase and value (popped into C and B by "
              "\"new\"), A the old value",
    "undo": "in: A the old value; out: D = t (the distance of the last written period's fall), E = v, C = X, "
            "B its count of periods (the table's), H = LEV",
    "undo period": "one written period taken back, or none once t is 0",
    "note": "in: A the value, C the phase; out: the record's low and high cells and lead; D = high cells, "
            "B the lead",
    "ahead": "in: B the record's lead; out: A = the next rise's distance from X, B = the gap's lead, C = X; "
             "4 T less where the record's lead is the gap's",
    "ahead period": "a period written while its rise is within the lead; its carry ends it, 14 T sooner",
    "key": "out: C = S at X (its cell read last), a key stops the player, E the wait's count and D the "
           "drum's pairs",
    "wait loop": "14 T a count in E",
    "drum pair": "two cells of the burst, 275 T, B the pairs left, DE the steps",
    "after drum": "out: IX the next row's count of rounds",
    "resume": "out: the loop's registers (C #10, D 0, E = X, H the page of S, L #40, the record in the alternate "
              "set, SP its + 6), at the start of cell X",
}


def costs():
    # Each piece's T-states; the wait pads' lengths (PAD_BASE + r, with their
    # jump back); the stub's jump (10) counts in "entry".
    t = {}
    for name, lines in gap_pieces():
        total = 0
        for line in lines:
            if line.endswith(":"):
                continue
            n = tstates(line)
            if n is None:
                sys.exit("no T-states for %r" % line)
            total += n
        t[name] = total
    t["entry"] += 10
    t["pad"] = PAD_BASE + 10
    return t


def row_tstates(c, work, drum_pairs, changes, links, next_kind):
    # A row's gap up to its wait, and after it: changes are (old value, new
    # value, the new value's phase at the gap's end in cells) for each
    # channel the row sets.
    before = c["entry"] + c["row"] + c["no links"] + c["consume"]
    if links is not None:
        before += c["links"] - 20 * (8 - len(links))
    before += (work + 2 * drum_pairs - 1) * c["consume cell"] + c["changes"]
    for old, new, phase in changes:
        before += c["change"]
        if old:
            lead = lead_of(old)
            before += c["undo"] + undo_of(old) * c["undo period"] + c["undo end"]
        else:
            before += c["no undo"]
        before += c["new"]
        if new:
            lead = gap_lead_of(new)
            h = new - new // 2
            before += c["note"]
            before += c["high"] if phase < h else c["low"] - (10 if phase > h else 0)
            q = new - phase
            ahead, test = 0, 14  # the last test of the distance, unless its carry ends the writing
            while q < lead:
                ahead += 1
                q += new
                if q > 255:
                    test = 0
                    break
            before += (c["ahead"] - (0 if GAP_LEAD_TOP - new < lead_of(new) else 4) + ahead * c["ahead period"] + test
                       + c["ahead end"])
        else:
            before += c["silent"]
        before += c["next change"]
    before += c["key"]
    after = c["wait pad"] + c["pad"] + c["wait end"]
    after += (c["drum"] + drum_pairs * c["drum pair"] + c["drum end"]) if drum_pairs else c["no drum"]
    after += c["after drum"] + next_tstates(c, next_kind) + c["resume"]
    return before, after


def lead_of(v):
    # The loop's lead: at most LEAD_MOST, and a period written at its end
    # stays within the 8-bit distance the even cell tests when it next
    # tests the channel, 2 cells on or more: d + v - 2 < 256 for d < lead.
    # 258 - v lets 253 and 254 alone outlast the control pair's 4 cells;
    # 255's 4 relies on the writing cell's cleared bit (WRITE).
    if v == 255:
        return 4
    if v == 0:
        return 0
    lead = max(0, min(LEAD_MOST, 258 - v))
    # Past LEAD_MOST, where a lead a little shorter leaves the gap one period
    # fewer to take back, it is taken: 144's 75 in place of 80 leaves one,
    # not two (138 to 153). It keeps bit LEAD_CLEARED clear and stays at
    # LEAD_LEAST or more, so that the rows it is short for stay rare
    # (cell_player_tape's within_capacity). Lower values keep their 80: eight
    # of 20 (the ring's capacity) fall behind with 73.
    if v <= LEAD_MOST:
        return lead
    short = (undo_of_lead(v, lead) - 1) * v - (v - v // 2) + 3
    while short >= LEAD_LEAST and short >> LEAD_CLEARED & 1:
        short -= 1
    return short if LEAD_LEAST <= short < lead else lead


# The gap writes ahead from its last cell X, and the even cell there tests
# the distance from X + 2: a period written at q is next tested at q + v - 2,
# which must not pass 255 into the record's lead.
GAP_LEAD_TOP = 258


def gap_lead_of(v):
    # The gap's lead: the loop's, but at most GAP_LEAD_TOP - v (255: 3).
    return min(lead_of(v), GAP_LEAD_TOP - v)


def undo_of_lead(v, lead):
    # The most periods of v that can lie written ahead of a gap's end, with
    # that lead: their falls lie within lead + h - 3 cells of it.
    return max(1, -(-(lead + v - v // 2 - 3) // v))


def undo_of(v):
    return 1 if v == 0 else undo_of_lead(v, lead_of(v))


def out_writes(lines):
    # The T-states, from the first line's start, at which the lines' OUTs write.
    at, writes = 0, []
    for line in lines:
        if line.startswith("out (#fe)"):
            writes.append(at + 8)
        elif line.startswith("out (c)") or line.startswith("db #ed,#71"):
            writes.append(at + 9)
        at += tstates(line)
    return writes


# ---------------------------------------------------------------- writing
def bodies():
    found = {}
    for kind, blocks, length, page, offset in KINDS:
        for s in range(9):
            tried = [cm.body_for(b, length, s, CENTRE) for b in (blocks if kind == "write" else [blocks])]
            tried = [t for t in tried if t is not None]
            got = min(tried, key=lambda t: cm.MISSES.index(t[1])) if tried else None
            if got is None:
                sys.exit("no placement for %s, S = %d" % (kind, s))
            found[(BASE + page + s, offset)] = (kind, s, got)
    return found


def drums():
    # Eight bursts, one byte a pair of cells (#10 sounding): the player's
    # former drums' first steps, each step of theirs 4 pairs here.
    src = open(__file__.replace("cell_player_gen.py", "../../player/korvel_player.asm")).read()
    names = ["drum%d:" % d for d in range(8)]
    out = []
    for name in names:
        part = src.split(name, 1)[1]
        steps = []
        for line in part.splitlines()[1:]:
            line = line.strip()
            if not line.startswith("db "):
                break
            steps += [int(x.strip()[1:], 16) for x in line[3:].split(",")]
        steps = [s for s in steps if s != 0x20]
        out.append(steps)
    return out


DRUM_STEPS = 8    # the former drums' steps a burst keeps
DRUM_PAIRS = DRUM_STEPS * 4


def main():
    out = sys.stdout
    w = out.write
    w("; Generated by cell_player_gen.py: the cell player. A pulse's OUTs start\n")
    w("; %d - 6 S and %d + 6 S T-states into its cell.\n" % (CENTRE, CENTRE))
    for name, value in (("BASE", BASE), ("LEV", LEV), ("REC", REC), ("LEADS", LEADS), ("UNDOS", UNDOS),
                        ("PADS", PADS), ("CENTRE", CENTRE), ("GAP_LEAD_TOP", GAP_LEAD_TOP),
                        ("LEAD_CLEARED", LEAD_CLEARED)):
        w("%s\tequ #%02x\n" % (name, value))
    c = costs()
    for name, value in sorted(c.items()):
        w("T_%s\tequ %d\n" % (name.upper().replace(" ", "_"), value))
    # After "after drum", by the way the row goes on: the model's figures.
    for kind in NEXT_KINDS[1:]:
        w("T_NEXT_%s\tequ %d\n" % (kind.upper(), next_tstates(c, kind)))
    w("\n")
    found = bodies()
    # Each body's OUTs: the T-state of each write from the cell's start
    # (OUT (C),r and ED 71 write 9 T into their instruction, OUT (n),A 8),
    # for korvelplay's model of the player; and the drum cells'.
    for (page, offset), (kind, s_, (lines, miss)) in sorted(found.items()):
        writes = out_writes(lines)
        if sum(tstates(x) for x in lines) != dict((k[0], k[2]) for k in KINDS)[kind]:
            sys.exit("%s, S = %d: not its length" % (kind, s_))
        if s_ > 0:
            name = kind.replace(" ", "_").upper()
            w("OUT_%s_%d_ON\tequ %d\nOUT_%s_%d_OFF\tequ %d\n" % (name, s_, writes[0], name, s_, writes[1]))
    for half, length, last in ((1, 137, False), (2, 138, True)):
        writes = out_writes(drum_cell(length, last))
        w("DRUM_CELL%d_ON\tequ %d\nDRUM_CELL%d_OFF\tequ %d\n" % (half, writes[0], half, writes[1]))
    w("\torg #8000\n")
    for (page, offset), (kind, s, (lines, miss)) in sorted(found.items()):
        note = "" if miss == (0, 0) else ", OUTs off by %+d and %+d T" % miss
        w("\torg #%02x%02x\t\t; %s, S = %d%s\n" % (page, offset, kind, s, note))
        w("".join("\t%s\n" % line for line in lines))
        if page < BASE + 9 and offset == 0xC0:
            w("\torg #%02x%02x\n\tjp gap\t\t\t; the gap's entry\n" % (page, 0xF0))
    # Tables.
    w("\torg #%02x00\nleads:\n" % LEADS)
    for v in range(256):
        w("\tdb %d\n" % lead_of(v))
    w("\torg #%02x00\nundos:\n" % UNDOS)
    for v in range(256):
        w("\tdb %d\n" % undo_of(v))
    w("\torg #%02x00\npads:\n" % PADS)
    for r in range(PAD_COUNT):
        w("\tdw pad%d\n" % r)
    if (PADS << 8) + 2 * PAD_COUNT > CODE:
        sys.exit("the wait pads' table runs into the code")
    w("\torg #%04x\n" % CODE)
    for name, lines in gap_pieces():
        note = PIECE_NOTES.get(name)
        w("; %s: %d T%s\n" % (name, c[name], "; " + note if note else ""))
        for line in lines:
            w(("%s\n" if line.endswith(":") else "\t%s\n") % line)
        if name == "consume":
            for _ in range(254):
                w("\tinc l\n\tadd a,(hl)\n\tld (hl),d\n")
    # Entry, stop.
    w("""; Called from BASIC (USR); returns on a key with SP, IX, IY, HL' and the
; interrupts as they were, the border as BASIC keeps it.
start:	ld a,i
	jp pe,st_iff
	ld a,i
st_iff:	push af
	di
	push ix
	push iy
	exx
	push hl
	exx
	ld (basic_sp),sp
	call release
	ld hl,LEV*256
	ld b,0
st_clr:	ld (hl),0
	inc l
	djnz st_clr
	ld a,9
	ld (LEV*256+254),a
	ld hl,rec_init
	ld de,REC*256
	ld bc,128
	ldir
song_at:	ld hl,rows
	ld (sptr),hl
	ld sp,REC*256
	exx
	pop de
	pop bc
	pop hl
	exx
	ld c,#10
	ld d,0
	ld e,0
	ld h,BASE
	xor a
	out (#fe),a
	jp gap			; the gap of the first row: cell 0 starts here

; Returns once no key is down. A changed.
release:	xor a
	in a,(#fe)
	cpl
	and #1f
	jr nz,release
	ret

; A key: the beeper off, the key let go, the caller's state back.
stop:	ld sp,(basic_sp)
	ld a,(23624)
	rrca
	rrca
	rrca
	and 7
	out (#fe),a
	call release
	exx
	pop hl
	exx
	pop iy
	pop ix
	pop af
	ret po
	ei
	ret

""")
    for r in range(PAD_COUNT):
        w("pad%d:\t%s\n\tjp dl_done\n" % (r, "\n\t".join(pad_lines(PAD_BASE + r) or ["ld r,a"])))
    for d, steps in enumerate(drums()):
        w("drum%d:\n" % d)
        cells = [steps[i] for i in range(DRUM_STEPS) for _ in range(4)]
        for i in range(0, len(cells), 16):
            w("\tdb %s\n" % ",".join("#%02x" % x for x in cells[i:i + 16]))
    w("rec_init:\n")
    for ch in range(8):
        nxt = (REC << 8) + 16 * ((ch + 1) % 8)
        w("\tdb 0,0,#10,0,0,LEV\n\tdw #%04x\n\tdb 0,0,0,0,0,0,0,0\n" % nxt)
    w("""basic_sp:	dw 0
gsp:	dw 0
sptr:	dw 0
gm:	db 0
glink:	db 0
gflags:	db 0
gch:	db 0		; after gflags: the row's word of the two is stored at once
gs:	db 0
gret:	dw 0
rows:
""")


if __name__ == "__main__":
    main()
