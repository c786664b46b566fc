// The pitch the player really plays for a note value: values below 16 play
// one or more octaves lower (the player's table "octave"), 0 is silence.
#pragma once

// The value whose period the player plays for value (0 to 255).
int playedValue(int value);
