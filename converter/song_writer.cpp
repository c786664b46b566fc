#include "song_writer.h"

#include <cstring>

namespace {

constexpr std::uint8_t extendedCommand = 0x0E;
constexpr std::uint8_t fineTune = 0x5;
constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::size_t longestLine = 64;

// For each note, its place among the drum keys C-4 D-4 E-4 F-4 G-4 A-4 B-4
// C-5, or -1.
constexpr std::array<std::int8_t, 256> drumKeyIndex = [] {
    std::array<std::int8_t, 256> index{};
    for (std::int8_t& i : index) i = -1;
    const std::uint8_t keys[8] = {49, 51, 53, 54, 56, 58, 60, 61};
    for (std::int8_t k = 0; k < 8; ++k) index[keys[k]] = k;
    return index;
}();

// Room for one more line.
char* lineSpace(SongText& text) {
    if (sizeof text.bytes - text.used < longestLine) flushSongText(text);
    return text.bytes + text.used;
}

void endLine(SongText& text, const char* end) { text.used = static_cast<std::size_t>(end - text.bytes); }

char* putText(char* at, const char* literal) {
    std::size_t length = std::strlen(literal);
    std::memcpy(at, literal, length);
    return at + length;
}

// Lower-case hex with at least minimumDigits digits, as "%N.Nx" prints it.
char* putHex(char* at, std::uint32_t value, int minimumDigits) {
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    if (digits < minimumDigits) digits = minimumDigits;
    for (int d = digits - 1; d >= 0; --d) *at++ = hexDigits[(value >> (4 * d)) & 0x0F];
    return at;
}

// "#xx" for a byte.
char* putHexByte(char* at, std::uint8_t value) {
    at[0] = '#';
    at[1] = hexDigits[value >> 4];
    at[2] = hexDigits[value & 0x0F];
    return at + 3;
}

bool isFineTune(const PatternCell& cell) { return cell.effectType == extendedCommand && (cell.effectParam >> 4) == fineTune; }

// An E5x moves a tone note's value by x - 8, held within the profile's
// bounds; a value outside them prints the note warning.
std::uint8_t fineTuned(const SongContext& song, std::uint8_t entry, const PatternCell& cell, int pattern, int row,
                       int channel) {
    std::int32_t value = entry + (cell.effectParam & 0x0F) - 8;
    const EditionProfile& profile = song.profile;
    if (value < profile.noteFloor || value > profile.noteCeiling) {
        value = value < profile.noteFloor ? profile.noteFloor : profile.noteCeiling;
        std::fprintf(song.console, "Warning: Note out of range (ptn:%2.2x row:%2.2x chn:%i)\n", pattern, row,
                     channel);
    }
    return static_cast<std::uint8_t>(value);
}

// a when choose is true, else b, without a branch.
std::uint8_t select(bool choose, std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(b ^ ((a ^ b) & -static_cast<int>(choose)));
}

// The value a cell leaves in one of the first eight channels: a tone
// note's table entry, fine-tuned by an E5x in its cell; 0 for a key off,
// whatever the instrument; otherwise the value held from the row before.
// The choices are selects rather than branches, as the cells of a pattern
// follow no pattern a branch predictor could learn.
std::uint8_t channelValue(const SongContext& song, const EditionProfile& profile, const PatternCell& cell,
                          std::uint8_t held, int pattern, int row, int channel) {
    const bool isNote = cell.note >= 1 && cell.note <= 96;
    const bool tone = isNote & isToneInstrument(profile, cell.instrument);
    const std::uint8_t entry = song.notes[select(isNote, static_cast<std::uint8_t>(cell.note - 1), 0)];
    std::uint8_t value = select(tone, entry, held);
    if (tone && isFineTune(cell)) value = fineTuned(song, entry, cell, pattern, row, channel);
    return select(cell.note == keyOff, 0, value);
}

// A drum note sets the row's drum code; any other cell leaves it.
std::uint8_t drumCode(const EditionProfile& profile, const PatternCell& cell, std::uint8_t drum) {
    const std::int8_t key = drumKeyIndex[cell.note];
    const bool isDrum = (cell.instrument == profile.drumInstrument) & (key >= 0);
    return select(isDrum, profile.drumCodes[static_cast<std::size_t>(key & 7)], drum);
}

// A line of prefix and a number in hex of at least minimumDigits digits.
void writeHexLine(SongText& text, const char* prefix, std::uint32_t value, int minimumDigits) {
    char* at = putHex(putText(lineSpace(text), prefix), value, minimumDigits);
    *at++ = '\n';
    endLine(text, at);
}

void writeLine(SongText& text, const char* line) { endLine(text, putText(lineSpace(text), line)); }

}  // namespace

void writeRowLine(SongText& text, std::uint8_t drum, const HeldValues& rowValues) {
    char* at = lineSpace(text);
    if (drum != 0) {
        at = putHexByte(putText(at, "\tdb "), drum);
        *at++ = ',';
    } else {
        at = putText(at, "\tdb     ");
    }
    for (std::size_t c = 0; c < rowValues.size(); ++c) {
        if (c > 0) *at++ = ',';
        at = putHexByte(at, rowValues[c]);
    }
    *at++ = '\n';
    endLine(text, at);
}

void flushSongText(SongText& text) {
    if (text.used > 0) std::fwrite(text.bytes, 1, text.used, text.out);
    text.used = 0;
}

void writeOrderList(SongText& text, const SongContext& song) {
    const ModuleHeader& header = song.header;
    const bool restartInRange = header.restartPosition < header.songLength;
    if (!restartInRange)
        std::fprintf(song.console, "Warning: Restart position %2.2x is out of range, the song loops to position 00\n",
                     header.restartPosition);
    const int loopPosition = restartInRange ? header.restartPosition : 0;

    writeLine(text, "module\n");
    for (int position = 0; position < header.songLength; ++position) {
        const int pattern = orderEntry(song.image, position);
        if (pattern >= header.patternCount)
            std::fprintf(song.console, "Warning: Order position %2.2x names missing pattern %2.2x\n", position,
                         pattern);
        if (position == loopPosition) writeLine(text, ".loop\n");
        writeHexLine(text, "\tdw .p", static_cast<std::uint32_t>(pattern), 2);
    }
    writeLine(text, "\tdw 0\n\tdw .loop\n");
}

void writePatternBlock(SongText& text, const SongContext& song, const PatternLocation& location, int pattern,
                       TempoState& tempo) {
    const int channelCount = song.header.channelCount;
    scanPatternTempo(song.image, location, channelCount, tempo);
    const std::int32_t word = computeTempoWord(tempo, pattern, location.rowCount, channelCount, song.console);
    writeHexLine(text, ".p", static_cast<std::uint32_t>(pattern), 2);
    writeHexLine(text, "\tdw #", static_cast<std::uint32_t>(word), 4);

    // Locals, so that nothing the row loop stores can make them reload.
    const ModuleImage image = song.image;
    const EditionProfile profile = song.profile;
    const std::uint64_t end = location.dataEnd;
    HeldValues heldValues{};
    std::uint64_t offset = location.dataOffset;
    for (int row = 0; row < location.rowCount; ++row) {
        std::uint8_t drum = 0;
        // Past the end of the packed data every cell is empty and changes
        // nothing: the channels not reached keep their held values.
        for (int channel = 0; channel < 8 && offset < end; ++channel) {
            const PatternCell cell = decodeCell(image, offset, end);
            std::uint8_t& held = heldValues[static_cast<std::size_t>(channel)];
            held = channelValue(song, profile, cell, held, pattern, row, channel);
            drum = drumCode(profile, cell, drum);
        }
        // The later channels carry only drums; the highest drum wins.
        for (int channel = 8; channel < channelCount && offset < end; ++channel)
            drum = drumCode(profile, decodeCell(image, offset, end), drum);
        writeRowLine(text, drum, heldValues);
    }
    writeHexLine(text, "\tdb #", profile.endMarker, 2);
}

void writeSongSource(std::FILE* out, const SongContext& song) {
    SongText text;
    text.out = out;
    text.used = 0;
    writeOrderList(text, song);
    TempoState tempo = initialTempo(song.header);
    PatternLocation location = locatePattern(song.image, 0);
    for (int pattern = 0; pattern < song.header.patternCount; ++pattern) {
        if (pattern > 0) location = readPatternHeader(song.image, location.dataEnd);
        writePatternBlock(text, song, location, pattern, tempo);
    }
    flushSongText(text);
}
