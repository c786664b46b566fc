// A tape that plays the song on a 48K Spectrum: a BASIC loader that makes
// room below the origin, loads the code and calls it, then one CODE block
// at the origin holding the player and the song data after it, laid out
// as pasmo assembles the player with the song source included after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song.h"

// The lowest origin: the player runs from uncontended memory.
constexpr std::uint16_t lowestPlayerOrigin = 32768;
constexpr std::uint16_t defaultPlayerOrigin = 32768;

struct PlayingTape {
    std::string error;  // empty when bytes hold the tape
    std::vector<std::uint8_t> bytes;  // the TAP image: its records in order
};

// The name a tape's files take from the tape file's path: its own name
// without its extension, control characters and bytes past ASCII as "?";
// the tape blocks keep its first ten characters.
std::string tapeNameOf(const std::string& path);

// The edition's player assembled at origin, then the song data.
PlayingTape buildPlayingTape(const Song& song, std::uint16_t origin, const std::string& tapeName);

// The same around player bytes given for origin.
PlayingTape tapeAroundPlayer(const std::vector<std::uint8_t>& player, const Song& song, std::uint16_t origin,
                             const std::string& tapeName);

// The song data as pasmo assembles the song source at address: the order
// list's words as the addresses where their patterns land, 0, the address
// of the loop position, then each pattern in source order with its tempo
// word, its rows and its end marker. The song must fit below 65536 and
// name no missing pattern.
std::vector<std::uint8_t> songDataAt(const Song& song, std::uint16_t address);

// The loader's one line, tokenised: 10 CLEAR origin-1: LOAD "" CODE : RANDOMIZE USR origin
std::vector<std::uint8_t> loaderProgram(std::uint16_t origin);
