; Korvel player: plays the song data that xm2korvel writes, on the beeper
; of a 48K ZX Spectrum, until a key is pressed. MIT licence: see LICENSE.
;
; Include it after an ORG and before the song source, whose order list
; starts at the label "module":
;         org 32768
;         include "korvel_player.asm"
;         include "mysong.asm"
; The entry point is the first byte. Edition A's row format is the default;
; "pasmo --equ EDITION_B" (or "EDITION_B equ 1" before the include) reads
; edition B's.
;
; Timing, at 3,500,000 T-states a second (the figures below are the
; symbols korvelplay's model of the player takes):
; - A plain frame is FRAME_STEPS row steps of ROW_STEP_T (1100 T): eight
;   channel slots of CH_SLOT_T (112 T), each starting with the OUT of its
;   channel's level, then a control slot of CTL_SLOT_T (204 T) that sounds
;   the drum. Every path through a slot takes the same time, so each
;   channel is heard an equal 112/1100 of the time and the drum 204/1100.
; - A channel's counter counts in 1/256 of a frame (4.296875 T). Each frame
;   takes 256 from it; when it goes below 0 it gains its period, 16 v, and
;   its level turns. Half a period of v lasts 16 v / 256 frames = 68.75 v T,
;   so a note value v repeats every v x 137.5 T, exactly on average; each
;   edge falls on the frame where the exact edge lies. A frame turns a
;   level at most once: values below 16 play as the value the table
;   "octave" gives, the smallest v 2^k from 16 up, one or more octaves
;   lower. A value of 0 is silent.
; - A row starts with an apply frame of APPLY_FRAMES frames (5500 T, the
;   same slots five times as long): each slot sounds its channel, then
;   reads its value from the row. A changed value starts a fresh period,
;   high; a held value moves its counter on five frames, keeping its phase.
;   The control slot starts the row's drum and reads the next row ahead.
; - The row time counts in row steps, in HL': each plain frame takes
;   FRAME_STEPS, an apply frame APPLY_FRAMES x FRAME_STEPS, and a row gives
;   (tempo word - 256). A row starts at the first frame boundary at or
;   after its exact time, so rows never drift. Rows shorter than the apply
;   frame (tempo words below 276) last 20 row steps.
; - A row's apply frame sounds each channel's level once, for 560 T: a
;   level that turns within it is heard from the next frame on (the
;   counter itself loses nothing).
; - Drums: one step of a table per control slot, #10 sounding. A drum byte
;   starts its drum from the beginning, cutting the one before; the tone
;   channels play on under it. A drum-range byte that is none of the eight
;   codes (edition A's #f8 to #fe) starts no drum.
; - The player reads a row as the format says: the end marker, a drum byte
;   or a note value, told apart by the first byte alone. A pattern without
;   rows plays one silent row.
; - Any key stops it: every control slot looks at the keyboard. It then
;   silences the beeper, waits until no key is down, restores the border
;   from BORDCR, HL', IX and the interrupts as they were, and returns. It
;   leaves IY alone.
;
; No memory beyond itself and four words of stack.

	if defined EDITION_B
ENDMARK		equ #01			; end of a pattern
DRUM0		equ #02			; the first of the eight drum codes
	else
ENDMARK		equ #ff
DRUM0		equ #f0
	endif
BORDCR		equ 23624		; BASIC's border and lower screen colours
CH_SLOT_T	equ 112			; T-states of a plain channel slot
CTL_SLOT_T	equ 204			; of a plain control slot
APPLY_FRAMES	equ 5			; frames an apply frame lasts
ROW_STEP_T	equ 275			; T-states of a row step
FRAME_STEPS	equ 4			; row steps of a frame: 8 x CH_SLOT_T + CTL_SLOT_T = FRAME_STEPS x ROW_STEP_T

; ---------------------------------------------------------------- entry
; Called from BASIC (USR) or any caller, interrupts on or off; it returns
; through stop. Untimed up to the first OUT of the first apply frame.
player:
	ld a,i				; P/V: interrupts enabled
	jp pe,pl_iff
	ld a,i				; read again: an interrupt taken during the first read clears P/V
pl_iff:
	push af
	di
	push ix
	exx
	push hl				; HL', which BASIC needs back
	exx
	call release			; the key that started the player must be let go first
	ld a,(BORDCR)
	rrca
	rrca
	rrca
	and 7
	ld c,a
	ld hl,border_spots
	call fill
	ld c,0
	ld hl,zero_spots
	call fill
	ld c,1
	ld hl,one_spots
	call fill
	ld hl,silence
	ld (dptr),hl
	ld hl,0
	ld (rowsz),hl
	ld (pdrum),hl
	ld hl,endbyte
	ld (rowp),hl
song_at:	ld hl,module			; the song data: a tape may place it elsewhere
	ld (ordp),hl
	exx
	ld hl,3-FRAME_STEPS		; the row time, less a frame's
	ld bc,-FRAME_STEPS
	exx
	call look			; the first row
	ld ix,(ixval)
	ld a,(lv1+1)
	jp as1				; its apply frame; the first OUT is T-state 0

; Writes C to each address of the list at HL, up to a 0 word. Out: HL past
; the list; A, DE changed. Untimed.
fill:
	ld e,(hl)
	inc hl
	ld d,(hl)
	inc hl
	ld a,d
	or e
	ret z
	ld a,c
	ld (de),a
	jr fill

; Returns once no key is down. A changed. Untimed.
release:
	xor a
	in a,(#fe)
	cpl
	and #1f
	jr nz,release
	ret

; A key: the beeper off, the key let go, the border as BASIC keeps it,
; HL', IX and the interrupts as they were, back to the caller. In: the
; stack as the entry left it (a jump from a control slot). Untimed.
stop:
	ld a,(BORDCR)
	rrca
	rrca
	rrca
	and 7
	out (#fe),a
	call release
	exx
	pop hl
	exx
	pop ix
	pop af
	ret po
	ei
	ret

; ---------------------------------------------------------------- slot macros
; One channel's plain slot (CH_SLOT_T): from its OUT on it sounds the level
; in A, then moves its counter on by a frame (256); below 0 the counter
; takes its period again and the channel's level, held at lv+1, turns by
; its mask. It ends loading the next slot's level, held at nt+1.
; In: A the level to sound. Out: A the next slot's level; HL, DE changed.
PLAIN	macro ns, cn, nr, hh, lv, mk, nt
ns:	out (#fe),a		; 11
cn:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr			; 10
	ld (cn+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt			; 10
nr:
hh:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn+1),hl		; 16
	ld a,(lv+1)		; 13
mk:	xor 0			; 7 #10 for a note, 0 for silence
	ld (lv+1),a		; 13
nt:	ld a,0			; 7 the next slot's level
	endm

; One channel's apply slot (APPLY_FRAMES x CH_SLOT_T): it sounds the level
; in A, then takes the channel's value from the row at IX+at: a new value
; starts its period afresh, high; a held one goes to the held path (hd),
; which moves its counter on APPLY_FRAMES frames and comes back at nx.
; In: A the level to sound, IX the row's values. Out: A the next slot's
; level; HL, DE, BC changed.
APPLY	macro as, at, cu, hd, mk, bo, lv, ab, ac, hh, cn, nx, nt
as:	out (#fe),a		; 11
	ld a,(ix+at)		; 19
cu:	cp 0			; 7 the value it plays
	jp z,hd			; 10
	ld (cu+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk+1),a		; 13
bo:	or 0			; 7 border
	ld (lv+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac			; 10
ab:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac			; 10
ac:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh+1),hl		; 16 period: 16 v
	ld (cn+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
nx:	ld a,(nt+1)		; 13
	endm

; A frame of the held path: the counter in HL moves on by 256 and below 0
; takes its period (DE) again, the level in B turning by the mask in C.
; 47 T on either path.
HELDFRAME macro
	local turn, done
	dec h			; 4
	jp p,turn		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp done			; 10
turn:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp done			; 10
done:
	endm

; The held path of an apply slot: as many frames as the apply frame lasts,
; then back to the slot's end (nx). In: the channel's counter, level, mask
; and period in its slot's operands (cn+1, lv+1, mk+1, hh+1). Out: the
; counter and the level moved on APPLY_FRAMES frames, back in cn+1 and
; lv+1; A, B, C, DE, HL changed. 500 T from hd to nx.
HELD	macro hd, cn, lv, mk, hh, nx
hd:	ld hl,(cn+1)		; 16
	ld a,(lv+1)		; 13
	ld b,a			; 4
	ld a,(mk+1)		; 13
	ld c,a			; 4
	ld de,(hh+1)		; 20
	rept APPLY_FRAMES
	HELDFRAME
	endm
	ld (cn+1),hl		; 16
	ld a,b			; 4
	ld (lv+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp nx			; 10
	endm

; The drum's next step (98 T): its level, with the border held at bo+1,
; for the control slot to sound next (held at nt8+1); at the drum's end
; (#20) the pointer holds. HL, DE changed.
DRUMSTEP macro bo
	ld hl,(dptr)		; 16
	ld a,(hl)		; 7
bo:	or 0			; 7 border
	ld (nt8+1),a		; 13
	and #20			; 7 the end of a drum holds the pointer
	sub 1			; 7
	ld de,0			; 10
	adc hl,de		; 15
	ld (dptr),hl		; 16
	endm

; ---------------------------------------------------------------- plain frame: 1100 T
; Slot n sounds channel n; channel 1's level is held at lv1, channel n's at
; the end of slot n - 1, the drum's at the end of slot 8.
	PLAIN ns1, cn1, nr1, hh1, lv1, mk1, nt1
	PLAIN ns2, cn2, nr2, hh2, nt1, mk2, nt2
	PLAIN ns3, cn3, nr3, hh3, nt2, mk3, nt3
	PLAIN ns4, cn4, nr4, hh4, nt3, mk4, nt4
	PLAIN ns5, cn5, nr5, hh5, nt4, mk5, nt5
	PLAIN ns6, cn6, nr6, hh6, nt5, mk6, nt6
	PLAIN ns7, cn7, nr7, hh7, nt6, mk7, nt7
	PLAIN ns8, cn8, nr8, hh8, nt7, mk8, nt8
; The control slot (CTL_SLOT_T): the drum's level, its next step, a key,
; the row's time (HL' row steps left less a frame's, BC' minus a frame's).
nctl:	out (#fe),a		; 11
	DRUMSTEP bor_n		; 98
	xor a			; 4
	in a,(#fe)		; 11
	cpl			; 4
	and #1f			; 7
	jp nz,stop		; 10 any key
	exx			; 4
	add hl,bc		; 11 carry: the row goes on
	exx			; 4
	inc de			; 6
	ld e,0			; 7
lv1:	ld a,0			; 7 channel 1's level
	jp c,nback		; 10
	jp as1			; 10
nback:	jp ns1			; 10

; ---------------------------------------------------------------- apply frame: 5500 T
; Slot n sounds channel n for APPLY_FRAMES x CH_SLOT_T, then takes its value
; from the row at IX.
	APPLY as1, 0, cu1, ah1, mk1, bo1, lv1, ab1, ac1, hh1, cn1, at1, nt1
	APPLY as2, 1, cu2, ah2, mk2, bo2, nt1, ab2, ac2, hh2, cn2, at2, nt2
	APPLY as3, 2, cu3, ah3, mk3, bo3, nt2, ab3, ac3, hh3, cn3, at3, nt3
	APPLY as4, 3, cu4, ah4, mk4, bo4, nt3, ab4, ac4, hh4, cn4, at4, nt4
	APPLY as5, 4, cu5, ah5, mk5, bo5, nt4, ab5, ac5, hh5, cn5, at5, nt5
	APPLY as6, 5, cu6, ah6, mk6, bo6, nt5, ab6, ac6, hh6, cn6, at6, nt6
	APPLY as7, 6, cu7, ah7, mk7, bo7, nt6, ab7, ac7, hh7, cn7, at7, nt7
	APPLY as8, 7, cu8, ah8, mk8, bo8, nt7, ab8, ac8, hh8, cn8, at8, nt8
; The apply frame's control slot (APPLY_FRAMES x CTL_SLOT_T): the row's
; drum, the row's time, a key, and the next row read ahead.
actl:	out (#fe),a		; 11
	ld hl,(pdrum)		; 16
	ld a,h			; 4
	or l			; 4
	jp z,adn		; 10
	ld (dptr),hl		; 16 the row's drum starts
	jp ads			; 10
adn:
	jr $+2			; 12
	nop			; 4
	jp ads			; 10
ads:
	DRUMSTEP bor_a		; 98
	ld hl,(plen)		; 16
	push hl			; 11
	exx			; 4
	pop de			; 10
	add hl,de		; 11 the row time gains the row's length
	exx			; 4
	ld d,0			; 7
	xor a			; 4
	in a,(#fe)		; 11
	cpl			; 4
	and #1f			; 7
	jp nz,stop		; 10 any key
	call look		; 17 + LOOK
	if defined EDITION_B
	ld b,6			; a pause of 13 x 6 + 2 T
	djnz $
	nop			; 4
	nop			; 4
	else
	ld b,6			; a pause of 13 x 6 + 2 T
	djnz $
	jr $+2			; 12
	jp $+3			; 10
	endif
	ld ix,(ixval)		; 20
	exx			; 4
	ld a,h			; 4
	exx			; 4
	inc a			; 4 Z: the row time went below 0, another row starts
	ld b,0			; 7
	jp $+3			; 10
	nop			; 4
	ld a,(lv1+1)		; 13
	jp nz,aback		; 10
	jp as1			; 10
aback:	jp ns1			; 10

; The held paths.
	HELD ah1, cn1, lv1, mk1, hh1, at1
	HELD ah2, cn2, nt1, mk2, hh2, at2
	HELD ah3, cn3, nt2, mk3, hh3, at3
	HELD ah4, cn4, nt3, mk4, hh4, at4
	HELD ah5, cn5, nt4, mk5, hh5, at5
	HELD ah6, cn6, nt5, mk6, hh6, at6
	HELD ah7, cn7, nt6, mk7, hh7, at7
	HELD ah8, cn8, nt7, mk8, hh8, at8

; ---------------------------------------------------------------- reading ahead
; The row after the current one: where its values are (ixval), its drum
; (pdrum, 0 for none), its length beyond 20 row steps (plen). 543 T in
; edition A, 557 in edition B, on every path, from its first instruction
; to its return (the call takes 17 more). In: rowp,
; rowsz and ordp where the last row left them. Out: A, BC, DE, HL changed.
look:	ld hl,(rowp)		; 16
	ld de,(rowsz)		; 20
	add hl,de		; 11
	ld a,(hl)		; 7
	cp ENDMARK			; 7
	jp z,lk_pat		; 10
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld e,0			; 7
	nop			; 4
	jp lk_row		; 10
lk_pat:	ld de,(ordp)		; 20 the end of the pattern: the next order position
	ex de,hl		; 4
	ld e,(hl)		; 7
	inc hl			; 6
	ld d,(hl)		; 7
	inc hl			; 6
	ld a,d			; 4
	or e			; 4
	jp nz,lk_p1		; 10
	ld e,(hl)		; 7 the end of the order list: the loop word
	inc hl			; 6
	ld d,(hl)		; 7
	ex de,hl		; 4
	ld e,(hl)		; 7
	inc hl			; 6
	ld d,(hl)		; 7
	inc hl			; 6
	jp lk_p2		; 10
lk_p1:
	ld b,2			; a pause of 13 x 2 + 2 T
	djnz $
	jr $+2			; 12
	jp $+3			; 10
	jp lk_p2		; 10
lk_p2:	ld (ordp),hl		; 16
	ex de,hl		; 4
	ld e,(hl)		; 7
	inc hl			; 6
	ld d,(hl)		; 7
	inc hl			; 6
	ex de,hl		; 4 HL: the tempo word
	ld bc,-(256+APPLY_FRAMES*FRAME_STEPS)	; 10
	add hl,bc		; 11
	jp c,lk_t1		; 10
	ld hl,0			; 10 a row lasts at least the apply frame
	jp lk_t2		; 10
lk_t1:	jp $+3			; 10
	jp lk_t2		; 10
lk_t2:	ld (plen),hl		; 16
	ex de,hl		; 4
	ld a,(hl)		; 7
	cp ENDMARK			; 7
	jp z,lk_empty		; 10
	jp lk_row		; 10
lk_empty:			; a pattern without rows plays one silent row
	ld (rowp),hl		; 16
	ld hl,0			; 10
	ld (rowsz),hl		; 16
	ld (pdrum),hl		; 16
	ld hl,zeros		; 10
	ld (ixval),hl		; 16
	if defined EDITION_B
	ld b,9			; a pause of 13 x 9 + 2 T
	djnz $
	else
	ld b,7			; a pause of 13 x 7 + 2 T
	djnz $
	jr $+2			; 12
	endif
	ret			; 10
lk_row:	ld (rowp),hl		; 16
	if defined EDITION_B
	or a			; 4
	jp z,lk_n0		; 10
	cp 10			; 7
	jp c,lk_drum		; 10
	jp lk_note		; 10
lk_n0:
	ld a,(0)			; 13
	nop			; 4
	jp lk_note		; 10
	else
	cp DRUM0		; 7
	jp nc,lk_drum		; 10
	endif
lk_note:	ld (ixval),hl		; 16
	ld hl,8			; 10
	ld (rowsz),hl		; 16
	ld hl,0			; 10
	ld (pdrum),hl		; 16
	if defined EDITION_B
	ld b,4			; a pause of 13 x 4 + 2 T
	djnz $
	jp $+3			; 10
	nop			; 4
	else
	ld b,5			; a pause of 13 x 5 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	endif
	ret			; 10
lk_drum:	inc hl			; 6
	ld (ixval),hl		; 16
	ld hl,9			; 10
	ld (rowsz),hl		; 16
	sub DRUM0		; 7
	cp 8			; 7
	jp nc,lk_nod		; 10
	add a,a			; 4
	ld hl,drums		; 10
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld e,(hl)		; 7
	inc hl			; 6
	ld d,(hl)		; 7
	ld (pdrum),de		; 20
	ret			; 10
lk_nod:	ld hl,0			; 10 a drum-range byte that is no drum code: no drum
	ld (pdrum),hl		; 16
	ld b,3			; a pause of 13 x 3 + 2 T
	djnz $
	ld a,0			; 7
	ret			; 10

; ---------------------------------------------------------------- tables and state
; The value a value below 16 plays as: the smallest v 2^k from 16 up.
octave:	db 16,16,16,24,16,20,24,28,16,18,20,22,24,26,28,30
zeros:	db 0,0,0,0,0,0,0,0
endbyte:	db ENDMARK
silence:	db #20
dptr:	dw 0
plen:	dw 0
pdrum:	dw 0
rowp:	dw 0
rowsz:	dw 0
ordp:	dw 0
ixval:	dw 0
border_spots:
	dw bor_n+1,bor_a+1,nt8+1,bo1+1,bo2+1,bo3+1
	dw bo4+1,bo5+1,bo6+1,bo7+1,bo8+1,lv1+1
	dw nt1+1,nt2+1,nt3+1,nt4+1,nt5+1,nt6+1
	dw nt7+1
	dw 0
zero_spots:
	dw cu1+1,mk1+1,hh1+1,cn1+1,cn1+2,cu2+1
	dw mk2+1,hh2+1,cn2+1,cn2+2,cu3+1,mk3+1
	dw hh3+1,cn3+1,cn3+2,cu4+1,mk4+1,hh4+1
	dw cn4+1,cn4+2,cu5+1,mk5+1,hh5+1,cn5+1
	dw cn5+2,cu6+1,mk6+1,hh6+1,cn6+1,cn6+2
	dw cu7+1,mk7+1,hh7+1,cn7+1,cn7+2,cu8+1
	dw mk8+1,hh8+1,cn8+1,cn8+2
	dw 0
one_spots:
	dw hh1+2,hh2+2,hh3+2,hh4+2,hh5+2,hh6+2
	dw hh7+2,hh8+2
	dw 0
drums:	dw drum0,drum1,drum2,drum3,drum4,drum5,drum6,drum7
; One step a frame (3181.8 a second), #10 sounding, #00 not; #20 ends the drum.
drum0:				; kick, 143 steps
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#20
drum1:				; snare, 190 steps
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00
	db #00,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00
	db #00,#00,#10,#10,#10,#10,#00,#00,#00,#10,#00,#00,#00,#10,#10,#10
	db #00,#10,#10,#10,#00,#00,#10,#10,#10,#00,#00,#00,#00,#10,#10,#10
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#00,#00,#00,#10,#00
	db #10,#00,#00,#10,#00,#00,#00,#10,#10,#10,#10,#00,#10,#10,#10,#00
	db #10,#00,#00,#00,#00,#00,#00,#00,#10,#10,#00,#00,#10,#00,#00,#10
	db #00,#00,#00,#00,#00,#00,#00,#10,#10,#00,#00,#10,#00,#10,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #10,#00,#00,#10,#00,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#10
	db #00,#00,#00,#00,#00,#00,#10,#00,#00,#00,#00,#00,#10,#00,#00,#10
	db #00,#00,#00,#00,#00,#10,#10,#00,#00,#10,#00,#00,#00,#00,#20
drum2:				; closed hat, 38 steps
	db #00,#10,#00,#10,#10,#00,#00,#00,#10,#00,#00,#10,#00,#00,#00,#00
	db #10,#10,#10,#00,#10,#10,#00,#00,#00,#10,#00,#00,#10,#00,#00,#10
	db #10,#00,#00,#10,#00,#00,#20
drum3:				; open hat, 143 steps
	db #00,#00,#00,#00,#10,#00,#00,#10,#10,#00,#00,#00,#00,#10,#00,#00
	db #00,#10,#00,#10,#00,#00,#10,#10,#00,#00,#00,#10,#10,#00,#00,#10
	db #10,#00,#10,#00,#00,#00,#00,#10,#10,#00,#00,#10,#00,#00,#00,#10
	db #00,#10,#00,#10,#10,#00,#00,#00,#00,#00,#00,#10,#10,#00,#00,#00
	db #00,#10,#10,#00,#10,#00,#10,#10,#00,#00,#00,#00,#10,#00,#00,#00
	db #00,#00,#10,#00,#00,#00,#00,#10,#00,#10,#00,#10,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#10,#10,#00,#00,#00,#10,#00,#00,#10
	db #00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#20
drum4:				; low tom, 175 steps
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#10,#10,#10
	db #10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10
	db #10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#20
drum5:				; mid tom, 159 steps
	db #10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#10,#10,#10
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10
	db #10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#20
drum6:				; high tom, 143 steps
	db #10,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10
	db #10,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#10,#10
	db #10,#10,#10,#10,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#10,#10,#10,#10,#10,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#10,#10,#10,#10,#00,#00,#00,#00,#00,#20
drum7:				; crash, 286 steps
	db #10,#10,#00,#00,#10,#10,#00,#00,#10,#10,#00,#00,#00,#00,#10,#10
	db #10,#10,#00,#00,#10,#10,#00,#00,#10,#00,#00,#00,#00,#00,#10,#10
	db #00,#00,#10,#10,#10,#10,#10,#10,#00,#00,#10,#10,#10,#10,#10,#10
	db #00,#00,#10,#00,#10,#00,#00,#00,#00,#10,#00,#00,#00,#00,#10,#10
	db #10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#10,#00,#00,#00,#00
	db #10,#10,#00,#00,#00,#10,#10,#00,#00,#10,#00,#00,#10,#10,#00,#00
	db #00,#00,#10,#10,#10,#10,#10,#10,#10,#10,#10,#10,#00,#00,#00,#00
	db #00,#00,#10,#00,#10,#10,#10,#00,#10,#10,#00,#00,#10,#10,#00,#10
	db #10,#10,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#10
	db #00,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#10,#00,#10
	db #00,#00,#00,#10,#00,#00,#00,#00,#00,#10,#00,#00,#00,#10,#00,#00
	db #00,#10,#00,#00,#10,#00,#10,#00,#10,#10,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #10,#10,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#10,#00
	db #00,#10,#00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#10,#00,#00,#00
	db #00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#10,#00
	db #00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00
	db #00,#00,#00,#10,#00,#00,#00,#00,#00,#00,#00,#00,#00,#00,#20
; The song source follows: its order list starts at the label "module".
