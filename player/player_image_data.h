// The two images, generated from pasmo's output when the project is built.
#pragma once

#include "player_image.h"

extern const PlayerImage playerImageA;
extern const PlayerImage playerImageB;
