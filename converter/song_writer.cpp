#include "song_writer.h"

#include <cstring>

namespace {

constexpr std::uint8_t extendedCommand = 0x0E;
constexpr std::uint8_t fineTune = 0x5;
constexpr std::uint8_t drumKeys[8] = {49, 51, 53, 54, 56, 58, 60, 61};  // C-4 D-4 E-4 F-4 G-4 A-4 B-4 C-5
constexpr char hexDigits[] = "0123456789abcdef";

// Appends "#xx" for value, lower-case and zero-padded.
char* putHexByte(char* at, std::uint8_t value) {
    at[0] = '#';
    at[1] = hexDigits[value >> 4];
    at[2] = hexDigits[value & 0x0F];
    return at + 3;
}

bool isDrumKey(std::uint8_t note, std::size_t& key) {
    for (key = 0; key < 8; ++key)
        if (drumKeys[key] == note) return true;
    return false;
}

// The value a tone note gives its channel, fine-tuned by an E5x in its cell
// and then held within the profile's bounds.
std::uint8_t toneValue(const SongContext& song, const PatternCell& cell, int pattern, int row, int channel) {
    std::uint8_t entry = song.notes[static_cast<std::size_t>(cell.note - 1)];
    if (cell.effectType != extendedCommand || (cell.effectParam >> 4) != fineTune) return entry;
    std::int32_t value = entry + (cell.effectParam & 0x0F) - 8;
    const EditionProfile& profile = song.profile;
    if (value < profile.noteFloor || value > profile.noteCeiling) {
        value = value < profile.noteFloor ? profile.noteFloor : profile.noteCeiling;
        std::fprintf(song.console, "Warning: Note out of range (ptn:%2.2x row:%2.2x chn:%i)\n", pattern, row,
                     channel);
    }
    return static_cast<std::uint8_t>(value);
}

void writeRowLine(std::FILE* out, std::uint8_t drum, const HeldValues& rowValues) {
    char line[64];
    char* at = line;
    if (drum != 0) {
        std::memcpy(at, "\tdb ", 4);
        at = putHexByte(at + 4, drum);
        *at++ = ',';
    } else {
        std::memcpy(at, "\tdb     ", 8);
        at += 8;
    }
    for (std::size_t c = 0; c < rowValues.size(); ++c) {
        if (c > 0) *at++ = ',';
        at = putHexByte(at, rowValues[c]);
    }
    *at++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(at - line), out);
}

}  // namespace

void writeOrderList(std::FILE* out, const SongContext& song) {
    const ModuleHeader& header = song.header;
    const bool restartInRange = header.restartPosition < header.songLength;
    if (!restartInRange)
        std::fprintf(song.console, "Warning: Restart position %2.2x is out of range, the song loops to position 00\n",
                     header.restartPosition);
    const int loopPosition = restartInRange ? header.restartPosition : 0;

    std::fputs("module\n", out);
    for (int position = 0; position < header.songLength; ++position) {
        const int pattern = orderEntry(song.image, position);
        if (pattern >= header.patternCount)
            std::fprintf(song.console, "Warning: Order position %2.2x names missing pattern %2.2x\n", position,
                         pattern);
        if (position == loopPosition) std::fputs(".loop\n", out);
        std::fprintf(out, "\tdw .p%2.2x\n", pattern);
    }
    std::fputs("\tdw 0\n\tdw .loop\n", out);
}

void writePatternBlock(std::FILE* out, const SongContext& song, const PatternLocation& location, int pattern,
                       TempoState& tempo) {
    const int channelCount = song.header.channelCount;
    scanPatternTempo(song.image, location, channelCount, tempo);
    const std::int32_t word = computeTempoWord(tempo, pattern, location.rowCount, channelCount, song.console);
    std::fprintf(out, ".p%2.2x\n\tdw #%4.4x\n", pattern, static_cast<unsigned>(word));

    HeldValues heldValues{};
    HeldValues rowValues{};
    std::uint64_t offset = location.dataOffset;
    for (int row = 0; row < location.rowCount; ++row) {
        std::uint8_t drum = 0;
        // Past the end of the packed data every cell is empty and changes
        // nothing: the channels not reached keep their held values.
        for (int channel = 0; channel < channelCount && offset < location.dataEnd; ++channel) {
            const PatternCell cell = decodeCell(song.image, offset, location.dataEnd);
            if (channel < 8) {
                const std::size_t c = static_cast<std::size_t>(channel);
                rowValues[c] = heldValues[c];
                if (cell.note >= 1 && cell.note <= 96 && isToneInstrument(song.profile, cell.instrument))
                    rowValues[c] = toneValue(song, cell, pattern, row, channel);
                if (cell.note == keyOff) rowValues[c] = 0;
                heldValues[c] = rowValues[c];
            }
            std::size_t key;
            if (cell.instrument == song.profile.drumInstrument && isDrumKey(cell.note, key))
                drum = song.profile.drumCodes[key];
        }
        writeRowLine(out, drum, rowValues);
    }
    std::fprintf(out, "\tdb #%2.2x\n", song.profile.endMarker);
}

void writeSongSource(std::FILE* out, const SongContext& song) {
    writeOrderList(out, song);
    TempoState tempo = initialTempo(song.header);
    if (song.header.patternCount == 0) return;
    PatternLocation location = locatePattern(song.image, 0);
    for (int pattern = 0; pattern < song.header.patternCount; ++pattern) {
        if (pattern > 0) location = readPatternHeader(song.image, location.dataEnd);
        writePatternBlock(out, song, location, pattern, tempo);
    }
}
