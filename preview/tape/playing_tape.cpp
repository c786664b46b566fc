/*
 * Places a song and its player in the Spectrum's memory and writes them as a tape image.
 * buildPlayingTape settles the origin and gets the player for it; tapeAroundPlayer checks the song
 * and the room, picks the song's address, patches it into the player and joins both into one code
 * block behind the loader. A refusal comes back as a PlayingTape with its error set and no bytes.
 */
#include "playing_tape.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "error_line.h"
#include "korvelplay_messages.h"
#include "little_endian.h"
#include "player_image.h"
#include "tape_blocks.h"

namespace {

// Used both as the line's number in the program and as the start value given with the BASIC file.
constexpr std::uint16_t loaderLine = 10;
constexpr std::uint32_t memoryTop = 65536;

// BASIC's tokens and the marker of a number's hidden binary form.
constexpr std::uint8_t tokenClear = 0xFD, tokenLoad = 0xEF, tokenCode = 0xAF, tokenRandomize = 0xF9,
                       tokenUsr = 0xC0, hiddenNumber = 0x0E, endOfLine = 0x0D;

// A number as BASIC stores it in a line: its digits, then the hidden
// five-byte form that the interpreter reads, here the small-integer one.
void appendNumber(std::vector<std::uint8_t>& line, std::uint16_t value) {
    for (char digit : std::to_string(value)) line.push_back(static_cast<std::uint8_t>(digit));
    // After the marker come a zero exponent, which means an integer, a zero sign, the value low
    // byte first and a last zero: 32767 ends in 0E 00 00 FF 7F 00.
    const std::uint8_t hidden[6] = {hiddenNumber, 0, 0, static_cast<std::uint8_t>(value & 0xFF),
                                    static_cast<std::uint8_t>(value >> 8), 0};
    line.insert(line.end(), hidden, hidden + sizeof hidden);
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFu));
}

// One file of the tape, header and data block, as the tape tool writes it,
// its payload taken from bytes.
bool writeTapeFile(std::FILE* out, ImageKind kind, const char* name, std::int32_t start,
               const std::vector<std::uint8_t>& bytes, BlockBuffer& buffer) {
    // std::copy checks no bounds, so bytes must fit behind the payload offset.
    std::copy(bytes.begin(), bytes.end(), buffer.bytes + payloadOffset(kind));
    return writeTapeImage(out, kind, name, start, buffer, bytes.size());
}

PlayingTape refused(std::string error) { return {std::move(error), {}}; }

std::string bytesOver(std::uint64_t over) { return std::to_string(over) + (over == 1 ? " byte over" : " bytes over"); }

}  // namespace

std::vector<std::uint8_t> loaderProgram(std::uint16_t start, std::uint16_t origin) {
    std::vector<std::uint8_t> line = {tokenClear};
    // CLEAR puts BASIC's stack below the code about to load: a start of 32768 gives CLEAR 32767.
    appendNumber(line, static_cast<std::uint16_t>(start - 1));
    const std::uint8_t load[] = {':', tokenLoad, '"', '"', tokenCode, ':', tokenRandomize, tokenUsr};
    line.insert(line.end(), load, load + sizeof load);
    // The call goes to the origin, not to start: with the song data below the player, the block
    // begins with data.
    appendNumber(line, origin);
    line.push_back(endOfLine);
    // The line number is stored high byte first, the length low byte first.
    std::vector<std::uint8_t> program = {static_cast<std::uint8_t>(loaderLine >> 8), loaderLine & 0xFF};
    // The length counts the end-of-line byte but not the number and length in front: with two
    // five-digit addresses it is 32, and the program 36 bytes.
    appendWord(program, static_cast<std::uint32_t>(line.size()));
    program.insert(program.end(), line.begin(), line.end());
    return program;
}

PlayingTape tapeAroundPlayer(const std::vector<std::uint8_t>& player, std::size_t songWord, const Song& song,
                             std::uint16_t origin, const std::string& tapeName) {
    if (origin < lowestPlayerOrigin)
        return refused(formattedMessage(tapeRefusal::lowOrigin, origin, lowestPlayerOrigin));
    if (!song.missingEntries.empty()) {
        const MissingEntry& missing = song.missingEntries.front();
        return refused(formattedMessage(tapeRefusal::missingPattern, missing.position,
                                        song.undefinedLabels[missing.label].c_str()));
    }
    if (!song.wideTempoWords.empty()) {
        const WideTempoWord& wide = song.wideTempoWords.front();
        return refused(formattedMessage(tapeRefusal::wideTempoWord, patternName(song.patterns[wide.pattern]).c_str(),
                                        static_cast<std::uint32_t>(wide.word)));
    }
    // After the player where it fits, else just below the origin.
    const std::uint64_t size = songDataSize(song);
    // The sum is 64-bit, so it cannot wrap, and end is one past the last byte: exactly 65536 still
    // fits.
    const std::uint64_t end = origin + player.size() + size;
    const bool after = end <= memoryTop;
    if (origin + player.size() > memoryTop) {
        return refused(formattedMessage(tapeRefusal::playerPastMemory, origin,
                                        bytesOver(origin + player.size() - memoryTop).c_str()));
    }
    // Compared by adding, since origin - size would wrap for a song larger than the origin. With a
    // 2,000-byte player at 32768, a 31,000-byte song is 232 bytes over above and 22,232 over
    // below.
    if (!after && origin < lowestSongAddress + size)
        return refused(formattedMessage(tapeRefusal::songPastMemory, origin, bytesOver(end - memoryTop).c_str(),
                                        lowestSongAddress, bytesOver(lowestSongAddress + size - origin).c_str()));
    // The checks above must come first, as this narrows to 16 bits. A 2,000-byte player at 60000
    // with an 8,000-byte song ends at 70000, so the song starts at 52000.
    const auto songStart = static_cast<std::uint16_t>(after ? origin + player.size() : origin - size);
    std::vector<std::uint8_t> playerHere = player;
    putWordLE(playerHere.data() + songWord, songStart);
    // The data is made for its address, so songStart has to be settled by now. It must be as long
    // as songDataSize said: below the player, another length would shift the player off its
    // origin.
    const std::vector<std::uint8_t> data = songDataAt(song, songStart);
    std::vector<std::uint8_t> code = after ? playerHere : data;
    // Whichever part lies lower goes first, so the block loads in one piece from start.
    code.insert(code.end(), after ? data.begin() : playerHere.begin(), after ? data.end() : playerHere.end());
    const std::uint16_t start = after ? origin : songStart;
    const std::vector<std::uint8_t> loader = loaderProgram(start, origin);

    // The tape is written in memory through the tape tool's own writer.
    char* image = nullptr;
    std::size_t imageSize = 0;
    std::FILE* out = open_memstream(&image, &imageSize);
    if (out == nullptr) return refused(tapeRefusal::noMemory);
    auto buffer = std::make_unique<BlockBuffer>();
    const bool written = writeTapeFile(out, ImageKind::Basic, tapeName.c_str(), loaderLine, loader, *buffer) &&
                         writeTapeFile(out, ImageKind::Code, tapeName.c_str(), start, code, *buffer);
    // Closed even after a failed write, and before image is read: open_memstream only settles the
    // pointer and size on a flush or close.
    const bool closed = std::fclose(out) == 0;
    PlayingTape tape;
    if (written && closed) tape.bytes.assign(image, image + imageSize);
    else tape.error = tapeRefusal::noMemory;
    // The memory stream's buffer belongs to the caller, after a failure too.
    std::free(image);
    tape.origin = origin;
    tape.songStart = songStart;
    tape.songLast = static_cast<std::uint16_t>(songStart + size - 1);
    return tape;
}

PlayingTape buildPlayingTape(const Song& song, std::uint16_t origin, const std::string& tapeName) {
    // The empty player is not touched: tapeAroundPlayer refuses a low origin before it reads
    // songWord.
    if (origin < lowestPlayerOrigin) return tapeAroundPlayer({}, 0, song, origin, tapeName);
    const PlayerImage& image = playerImage(*song.edition);
    // From the default origin a song too big for either side of the player
    // goes from the lowest song address up, the player after it.
    const std::uint64_t size = songDataSize(song);
    // Moves the origin only when the song fits on neither side but both parts fit from 24000 up;
    // another origin asked for is kept, and may be refused. With a 2,000-byte player and a
    // 31,000-byte song it becomes 55000, and tapeAroundPlayer, finding no room after the player,
    // puts the song at 55000 - 31000 = 24000.
    if (origin == defaultPlayerOrigin && origin + image.size + size > memoryTop && origin < lowestSongAddress + size &&
        lowestSongAddress + size + image.size <= memoryTop)
        origin = static_cast<std::uint16_t>(lowestSongAddress + size);
    return tapeAroundPlayer(playerAt(*song.edition, origin), image.songWord, song, origin, tapeName);
}

std::string tapeLayout(const PlayingTape& tape) {
    return "tape layout: the player at " + std::to_string(tape.origin) + ", the song data at " +
           std::to_string(tape.songStart) + " to " + std::to_string(tape.songLast);
}

std::string tapeNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot is not taken for an extension, so ".tap" stays whole, while "a.b.tap" gives
    // "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    // Empty when the path is empty or ends in a slash.
    return name.empty() ? "korvel" : name;
}
