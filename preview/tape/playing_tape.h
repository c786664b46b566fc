// A tape that plays the song on a 48K Spectrum: a BASIC loader that makes
// room below the code, loads it and calls the player, then one CODE block.
// The block holds the player at the origin and the song data after it, laid
// out as pasmo assembles the player with the song source included after it;
// or, for a song that does not fit there, the song data just below the
// origin and the player after it, the player told where the song is; and
// where that leaves too little room below the default origin, the song
// data from the lowest song address up and the player after it, from 32768
// up. The player's timed code stays from 32768 up in every case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song.h"

// The lowest origin: the player runs from uncontended memory.
constexpr std::uint16_t lowestPlayerOrigin = 32768;
constexpr std::uint16_t defaultPlayerOrigin = 32768;
// The lowest address song data may take below the player: above BASIC's
// area with the loader in it, its variables, work space and stack.
constexpr std::uint16_t lowestSongAddress = 24000;

struct PlayingTape {
    std::string error;  // empty when bytes hold the tape
    std::vector<std::uint8_t> bytes;  // the TAP image: its records in order
    std::uint16_t origin = 0;         // where the player lies
    std::uint16_t songStart = 0;      // where the song data lies, its first and last byte
    std::uint16_t songLast = 0;
};

// Where the tape puts the player and the song: "tape layout: the player at
// 32768, the song data at 30000 to 32767".
std::string tapeLayout(const PlayingTape& tape);

// The name a tape's files take from the tape file's path: its own name
// without its extension, control characters and bytes past ASCII as "?";
// the tape blocks keep its first ten characters.
std::string tapeNameOf(const std::string& path);

// The edition's player assembled at origin, then the song data.
PlayingTape buildPlayingTape(const Song& song, std::uint16_t origin, const std::string& tapeName);

// The same around player bytes given for origin, whose word at songWord
// holds the song data's address.
PlayingTape tapeAroundPlayer(const std::vector<std::uint8_t>& player, std::size_t songWord, const Song& song,
                             std::uint16_t origin, const std::string& tapeName);

// The loader's one line, tokenised: 10 CLEAR start-1: LOAD "" CODE : RANDOMIZE USR origin
std::vector<std::uint8_t> loaderProgram(std::uint16_t start, std::uint16_t origin);
