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
; Timing, at 3,500,000 T-states a second:
; - A plain frame is 1100 T (4 row steps of 275 T): eight channel slots of
;   112 T, each starting with the OUT of its channel's level, then a
;   control slot of 204 T that sounds the drum. Every path through a slot
;   takes the same time, so each channel is heard an equal 112/1100 of the
;   time and the drum 204/1100.
; - A channel's counter counts in 1/256 of a frame (4.296875 T). Each frame
;   takes 256 from it; when it goes below 0 it gains its period, 16 v, and
;   its level turns. Half a period of v lasts 16 v / 256 frames = 68.75 v T,
;   so a note value v repeats every v x 137.5 T, exactly on average; each
;   edge falls on the frame where the exact edge lies. A frame turns a
;   level at most once: values below 16 play as the smallest v 2^k from
;   16 up, one or more octaves lower. A value of 0 is silent.
; - A row starts with an apply frame of 5 frames (5500 T, the same slots
;   five times as long): each slot sounds its channel, then reads its value
;   from the row. A changed value starts a fresh period, high; a held value
;   moves its counter on five frames, keeping its phase. The control slot
;   starts the row's drum, checks the keyboard and reads the next row ahead.
; - The row time counts in row steps: each plain frame takes 4, an apply
;   frame 20, and a row gives (tempo word - 256). A row starts at the first
;   frame boundary at or after its exact time, so rows never drift. Rows
;   shorter than the apply frame (tempo words below 276) last 20 row steps.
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
; - Any key stops it (checked once a row); it then restores the border from
;   BORDCR, IX, the interrupts as they were, and returns. It uses no
;   alternate registers and leaves IY alone.
;
; Size: 3931 bytes in edition A, 3941 in edition B (1285 of them drums), and
; no memory beyond itself and three words of stack.

	if defined EDITION_B
ENDMARK		equ #01			; end of a pattern
DRUM0		equ #02			; the first of the eight drum codes
	else
ENDMARK		equ #ff
DRUM0		equ #f0
	endif
BORDCR		equ 23624		; BASIC's border and lower screen colours

; ---------------------------------------------------------------- entry
player:
	ld a,i				; P/V: interrupts enabled
	jp pe,pl_iff
	ld a,i				; read again: an interrupt taken during the first read clears P/V
pl_iff:
	push af
	di
	push ix
pl_release:				; the key that started the player must be let go first
	xor a
	in a,(#fe)
	cpl
	and #1f
	jr nz,pl_release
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
	ld hl,module
	ld (ordp),hl
	ld hl,3
	ld (utim),hl
	call look			; the first row
	ld ix,(ixval)
	ld a,(lv1+1)
	jp as1				; its apply frame; the first OUT is T-state 0

; Writes C to each address of the list at HL, up to a 0 word.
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

; A key: the border as BASIC keeps it, interrupts as they were, back to the caller.
stop:
	ld a,(BORDCR)
	rrca
	rrca
	rrca
	and 7
	out (#fe),a
	pop ix
	pop af
	ret po
	ei
	ret

; ---------------------------------------------------------------- plain frame: 1100 T
; Slot n (112 T) sounds channel n from its OUT on, and moves its counter on
; by 256; below 0 the counter takes its period again and the level turns.
ns1:	out (#fe),a		; 11
cn1:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr1		; 10
	ld (cn1+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt1			; 10
nr1:
hh1:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn1+1),hl		; 16
	ld a,(lv1+1)		; 13
mk1:	xor 0			; 7 #10 for a note, 0 for silence
	ld (lv1+1),a		; 13
nt1:	ld a,0			; 7 channel 2's level
ns2:	out (#fe),a		; 11
cn2:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr2		; 10
	ld (cn2+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt2			; 10
nr2:
hh2:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn2+1),hl		; 16
	ld a,(nt1+1)		; 13
mk2:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt1+1),a		; 13
nt2:	ld a,0			; 7 channel 3's level
ns3:	out (#fe),a		; 11
cn3:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr3		; 10
	ld (cn3+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt3			; 10
nr3:
hh3:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn3+1),hl		; 16
	ld a,(nt2+1)		; 13
mk3:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt2+1),a		; 13
nt3:	ld a,0			; 7 channel 4's level
ns4:	out (#fe),a		; 11
cn4:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr4		; 10
	ld (cn4+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt4			; 10
nr4:
hh4:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn4+1),hl		; 16
	ld a,(nt3+1)		; 13
mk4:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt3+1),a		; 13
nt4:	ld a,0			; 7 channel 5's level
ns5:	out (#fe),a		; 11
cn5:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr5		; 10
	ld (cn5+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt5			; 10
nr5:
hh5:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn5+1),hl		; 16
	ld a,(nt4+1)		; 13
mk5:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt4+1),a		; 13
nt5:	ld a,0			; 7 channel 6's level
ns6:	out (#fe),a		; 11
cn6:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr6		; 10
	ld (cn6+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt6			; 10
nr6:
hh6:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn6+1),hl		; 16
	ld a,(nt5+1)		; 13
mk6:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt5+1),a		; 13
nt6:	ld a,0			; 7 channel 7's level
ns7:	out (#fe),a		; 11
cn7:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr7		; 10
	ld (cn7+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt7			; 10
nr7:
hh7:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn7+1),hl		; 16
	ld a,(nt6+1)		; 13
mk7:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt6+1),a		; 13
nt7:	ld a,0			; 7 channel 8's level
ns8:	out (#fe),a		; 11
cn8:	ld hl,0			; 10 counter
	dec h			; 4
	jp m,nr8		; 10
	ld (cn8+1),hl		; 16
	jr $+2			; 12
	jr $+2			; 12
	jr $+2			; 12
	nop			; 4
	nop			; 4
	jp nt8			; 10
nr8:
hh8:	ld de,256		; 10 period
	add hl,de		; 11
	ld (cn8+1),hl		; 16
	ld a,(nt7+1)		; 13
mk8:	xor 0			; 7 #10 for a note, 0 for silence
	ld (nt7+1),a		; 13
nt8:	ld a,0			; 7 the drum's level
; The control slot (204 T): the drum's level, its next step, the row's time.
nctl:	out (#fe),a		; 11
	ld hl,(dptr)		; 16
	ld a,(hl)		; 7
bor_n:	or 0			; 7 border
	ld (nt8+1),a		; 13
	and #20			; 7 the end of a drum holds the pointer
	sub 1			; 7
	ld de,0			; 10
	adc hl,de		; 15
	ld (dptr),hl		; 16
	ld hl,(utim)		; 16
	add hl,bc		; 11 BC = -4: a frame is 4 row steps
	ld (utim),hl		; 16
	add hl,bc		; 11 carry: the row goes on
	jp $+3			; 10
	nop			; 4
lv1:	ld a,0			; 7 channel 1's level
	jp c,nback		; 10
	jp as1			; 10
nback:	jp ns1			; 10

; ---------------------------------------------------------------- apply frame: 5500 T
; Slot n (560 T) sounds channel n, then takes its value from the row at IX:
; a new value starts its period afresh, a held one moves on by 5 frames.
as1:	out (#fe),a		; 11
	ld a,(ix+0)		; 19
cu1:	cp 0			; 7 the value it plays
	jp z,ah1		; 10
	ld (cu1+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk1+1),a		; 13
bo1:	or 0			; 7 border
	ld (lv1+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab1		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac1			; 10
ab1:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac1			; 10
ac1:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh1+1),hl		; 16 period: 16 v
	ld (cn1+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at1:	ld a,(nt1+1)		; 13
as2:	out (#fe),a		; 11
	ld a,(ix+1)		; 19
cu2:	cp 0			; 7 the value it plays
	jp z,ah2		; 10
	ld (cu2+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk2+1),a		; 13
bo2:	or 0			; 7 border
	ld (nt1+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab2		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac2			; 10
ab2:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac2			; 10
ac2:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh2+1),hl		; 16 period: 16 v
	ld (cn2+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at2:	ld a,(nt2+1)		; 13
as3:	out (#fe),a		; 11
	ld a,(ix+2)		; 19
cu3:	cp 0			; 7 the value it plays
	jp z,ah3		; 10
	ld (cu3+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk3+1),a		; 13
bo3:	or 0			; 7 border
	ld (nt2+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab3		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac3			; 10
ab3:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac3			; 10
ac3:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh3+1),hl		; 16 period: 16 v
	ld (cn3+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at3:	ld a,(nt3+1)		; 13
as4:	out (#fe),a		; 11
	ld a,(ix+3)		; 19
cu4:	cp 0			; 7 the value it plays
	jp z,ah4		; 10
	ld (cu4+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk4+1),a		; 13
bo4:	or 0			; 7 border
	ld (nt3+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab4		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac4			; 10
ab4:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac4			; 10
ac4:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh4+1),hl		; 16 period: 16 v
	ld (cn4+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at4:	ld a,(nt4+1)		; 13
as5:	out (#fe),a		; 11
	ld a,(ix+4)		; 19
cu5:	cp 0			; 7 the value it plays
	jp z,ah5		; 10
	ld (cu5+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk5+1),a		; 13
bo5:	or 0			; 7 border
	ld (nt4+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab5		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac5			; 10
ab5:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac5			; 10
ac5:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh5+1),hl		; 16 period: 16 v
	ld (cn5+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at5:	ld a,(nt5+1)		; 13
as6:	out (#fe),a		; 11
	ld a,(ix+5)		; 19
cu6:	cp 0			; 7 the value it plays
	jp z,ah6		; 10
	ld (cu6+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk6+1),a		; 13
bo6:	or 0			; 7 border
	ld (nt5+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab6		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac6			; 10
ab6:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac6			; 10
ac6:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh6+1),hl		; 16 period: 16 v
	ld (cn6+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at6:	ld a,(nt6+1)		; 13
as7:	out (#fe),a		; 11
	ld a,(ix+6)		; 19
cu7:	cp 0			; 7 the value it plays
	jp z,ah7		; 10
	ld (cu7+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk7+1),a		; 13
bo7:	or 0			; 7 border
	ld (nt6+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab7		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac7			; 10
ab7:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac7			; 10
ac7:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh7+1),hl		; 16 period: 16 v
	ld (cn7+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at7:	ld a,(nt7+1)		; 13
as8:	out (#fe),a		; 11
	ld a,(ix+7)		; 19
cu8:	cp 0			; 7 the value it plays
	jp z,ah8		; 10
	ld (cu8+1),a		; 13
	ld e,a			; 4
	add a,#ff		; 7
	sbc a,a			; 4
	and #10			; 7
	ld (mk8+1),a		; 13
bo8:	or 0			; 7 border
	ld (nt7+1),a		; 13 a note starts high
	ld a,e			; 4
	cp 16			; 7
	jp nc,ab8		; 10
	ld hl,octave		; 10 below 16: octaves lower
	add a,l			; 4
	ld l,a			; 4
	adc a,h			; 4
	sub l			; 4
	ld h,a			; 4
	ld a,(hl)		; 7
	jp ac8			; 10
ab8:
	ld e,0			; 7
	jr $+2			; 12
	jp $+3			; 10
	nop			; 4
	nop			; 4
	jp ac8			; 10
ac8:	ld l,a			; 4
	ld h,0			; 7
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	add hl,hl		; 11
	ld (hh8+1),hl		; 16 period: 16 v
	ld (cn8+1),hl		; 16
	ld b,20			; a pause of 13 x 20 + 2 T
	djnz $
	ld a,0			; 7
	nop			; 4
	nop			; 4
at8:	ld a,(nt8+1)		; 13
; The apply frame's control slot (1020 T): the row's drum, the row's time,
; a key, and the next row read ahead.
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
	ld hl,(dptr)		; 16
	ld a,(hl)		; 7
bor_a:	or 0			; 7 border
	ld (nt8+1),a		; 13
	and #20			; 7 the end of a drum holds the pointer
	sub 1			; 7
	ld de,0			; 10
	adc hl,de		; 15
	ld (dptr),hl		; 16
	ld hl,(utim)		; 16
	ld de,(plen)		; 20
	add hl,de		; 11
	ld (utim),hl		; 16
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
	ld bc,-4		; 10
	ld hl,(utim)		; 16
	add hl,bc		; 11
	ld a,(lv1+1)		; 13
	jp c,aback		; 10
	jp as1			; 10
aback:	jp ns1			; 10
; A held value: its counter moves on 5 frames, as the plain slot would.
ah1:	ld hl,(cn1+1)		; 16
	ld a,(lv1+1)		; 13
	ld b,a			; 4
	ld a,(mk1+1)		; 13
	ld c,a			; 4
	ld de,(hh1+1)		; 20
	dec h			; 4
	jp p,ak1_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj1_0		; 10
ak1_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj1_0		; 10
aj1_0:
	dec h			; 4
	jp p,ak1_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj1_1		; 10
ak1_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj1_1		; 10
aj1_1:
	dec h			; 4
	jp p,ak1_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj1_2		; 10
ak1_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj1_2		; 10
aj1_2:
	dec h			; 4
	jp p,ak1_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj1_3		; 10
ak1_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj1_3		; 10
aj1_3:
	dec h			; 4
	jp p,ak1_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj1_4		; 10
ak1_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj1_4		; 10
aj1_4:
	ld (cn1+1),hl		; 16
	ld a,b			; 4
	ld (lv1+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at1			; 10
ah2:	ld hl,(cn2+1)		; 16
	ld a,(nt1+1)		; 13
	ld b,a			; 4
	ld a,(mk2+1)		; 13
	ld c,a			; 4
	ld de,(hh2+1)		; 20
	dec h			; 4
	jp p,ak2_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj2_0		; 10
ak2_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj2_0		; 10
aj2_0:
	dec h			; 4
	jp p,ak2_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj2_1		; 10
ak2_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj2_1		; 10
aj2_1:
	dec h			; 4
	jp p,ak2_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj2_2		; 10
ak2_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj2_2		; 10
aj2_2:
	dec h			; 4
	jp p,ak2_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj2_3		; 10
ak2_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj2_3		; 10
aj2_3:
	dec h			; 4
	jp p,ak2_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj2_4		; 10
ak2_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj2_4		; 10
aj2_4:
	ld (cn2+1),hl		; 16
	ld a,b			; 4
	ld (nt1+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at2			; 10
ah3:	ld hl,(cn3+1)		; 16
	ld a,(nt2+1)		; 13
	ld b,a			; 4
	ld a,(mk3+1)		; 13
	ld c,a			; 4
	ld de,(hh3+1)		; 20
	dec h			; 4
	jp p,ak3_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj3_0		; 10
ak3_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj3_0		; 10
aj3_0:
	dec h			; 4
	jp p,ak3_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj3_1		; 10
ak3_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj3_1		; 10
aj3_1:
	dec h			; 4
	jp p,ak3_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj3_2		; 10
ak3_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj3_2		; 10
aj3_2:
	dec h			; 4
	jp p,ak3_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj3_3		; 10
ak3_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj3_3		; 10
aj3_3:
	dec h			; 4
	jp p,ak3_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj3_4		; 10
ak3_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj3_4		; 10
aj3_4:
	ld (cn3+1),hl		; 16
	ld a,b			; 4
	ld (nt2+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at3			; 10
ah4:	ld hl,(cn4+1)		; 16
	ld a,(nt3+1)		; 13
	ld b,a			; 4
	ld a,(mk4+1)		; 13
	ld c,a			; 4
	ld de,(hh4+1)		; 20
	dec h			; 4
	jp p,ak4_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj4_0		; 10
ak4_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj4_0		; 10
aj4_0:
	dec h			; 4
	jp p,ak4_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj4_1		; 10
ak4_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj4_1		; 10
aj4_1:
	dec h			; 4
	jp p,ak4_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj4_2		; 10
ak4_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj4_2		; 10
aj4_2:
	dec h			; 4
	jp p,ak4_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj4_3		; 10
ak4_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj4_3		; 10
aj4_3:
	dec h			; 4
	jp p,ak4_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj4_4		; 10
ak4_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj4_4		; 10
aj4_4:
	ld (cn4+1),hl		; 16
	ld a,b			; 4
	ld (nt3+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at4			; 10
ah5:	ld hl,(cn5+1)		; 16
	ld a,(nt4+1)		; 13
	ld b,a			; 4
	ld a,(mk5+1)		; 13
	ld c,a			; 4
	ld de,(hh5+1)		; 20
	dec h			; 4
	jp p,ak5_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj5_0		; 10
ak5_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj5_0		; 10
aj5_0:
	dec h			; 4
	jp p,ak5_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj5_1		; 10
ak5_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj5_1		; 10
aj5_1:
	dec h			; 4
	jp p,ak5_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj5_2		; 10
ak5_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj5_2		; 10
aj5_2:
	dec h			; 4
	jp p,ak5_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj5_3		; 10
ak5_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj5_3		; 10
aj5_3:
	dec h			; 4
	jp p,ak5_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj5_4		; 10
ak5_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj5_4		; 10
aj5_4:
	ld (cn5+1),hl		; 16
	ld a,b			; 4
	ld (nt4+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at5			; 10
ah6:	ld hl,(cn6+1)		; 16
	ld a,(nt5+1)		; 13
	ld b,a			; 4
	ld a,(mk6+1)		; 13
	ld c,a			; 4
	ld de,(hh6+1)		; 20
	dec h			; 4
	jp p,ak6_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj6_0		; 10
ak6_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj6_0		; 10
aj6_0:
	dec h			; 4
	jp p,ak6_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj6_1		; 10
ak6_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj6_1		; 10
aj6_1:
	dec h			; 4
	jp p,ak6_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj6_2		; 10
ak6_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj6_2		; 10
aj6_2:
	dec h			; 4
	jp p,ak6_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj6_3		; 10
ak6_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj6_3		; 10
aj6_3:
	dec h			; 4
	jp p,ak6_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj6_4		; 10
ak6_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj6_4		; 10
aj6_4:
	ld (cn6+1),hl		; 16
	ld a,b			; 4
	ld (nt5+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at6			; 10
ah7:	ld hl,(cn7+1)		; 16
	ld a,(nt6+1)		; 13
	ld b,a			; 4
	ld a,(mk7+1)		; 13
	ld c,a			; 4
	ld de,(hh7+1)		; 20
	dec h			; 4
	jp p,ak7_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj7_0		; 10
ak7_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj7_0		; 10
aj7_0:
	dec h			; 4
	jp p,ak7_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj7_1		; 10
ak7_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj7_1		; 10
aj7_1:
	dec h			; 4
	jp p,ak7_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj7_2		; 10
ak7_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj7_2		; 10
aj7_2:
	dec h			; 4
	jp p,ak7_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj7_3		; 10
ak7_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj7_3		; 10
aj7_3:
	dec h			; 4
	jp p,ak7_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj7_4		; 10
ak7_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj7_4		; 10
aj7_4:
	ld (cn7+1),hl		; 16
	ld a,b			; 4
	ld (nt6+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at7			; 10
ah8:	ld hl,(cn8+1)		; 16
	ld a,(nt7+1)		; 13
	ld b,a			; 4
	ld a,(mk8+1)		; 13
	ld c,a			; 4
	ld de,(hh8+1)		; 20
	dec h			; 4
	jp p,ak8_0		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj8_0		; 10
ak8_0:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj8_0		; 10
aj8_0:
	dec h			; 4
	jp p,ak8_1		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj8_1		; 10
ak8_1:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj8_1		; 10
aj8_1:
	dec h			; 4
	jp p,ak8_2		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj8_2		; 10
ak8_2:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj8_2		; 10
aj8_2:
	dec h			; 4
	jp p,ak8_3		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj8_3		; 10
ak8_3:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj8_3		; 10
aj8_3:
	dec h			; 4
	jp p,ak8_4		; 10
	add hl,de		; 11
	ld a,b			; 4
	xor c			; 4
	ld b,a			; 4
	jp aj8_4		; 10
ak8_4:
	ld a,0			; 7
	jr $+2			; 12
	nop			; 4
	jp aj8_4		; 10
aj8_4:
	ld (cn8+1),hl		; 16
	ld a,b			; 4
	ld (nt7+1),a		; 13
	ld b,11			; a pause of 13 x 11 + 2 T
	djnz $
	ld a,0			; 7
	jp at8			; 10

; ---------------------------------------------------------------- reading ahead
; The row after the current one: where its values are (ixval), its drum
; (pdrum, 0 for none), its length beyond 20 row steps (plen). 543 T in
; edition A, 557 in edition B, on every path, with the call.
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
	ld bc,-276		; 10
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
utim:	dw 0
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
