/*
 * Writes a song as source text and reads single row lines back. Each line is formatted straight
 * into a SongText block: lineSpace gives room for it, the put functions fill it and endLine
 * commits it, so these must run in that order. The block goes to the stream when the next line
 * does not fit and once more when the head or a pattern is done. formatRowLine and readRowLine
 * share fixed column positions and must change together.
 */
#include "song_source_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A hex digit's value, in either case; notDigit for any other character.
constexpr int notDigit = 99;

// Filled at compile time and indexed by the whole byte, so a lookup needs no range check. Two
// digits can be looked up first and tested afterwards, because notDigit is above 15.
constexpr std::array<std::uint8_t, 256> digitValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::uint8_t& v : values) v = notDigit;
    for (int c = '0'; c <= '9'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    return values;
}();

// The cast matters where char is signed: a character above 127 would otherwise become a negative
// index.
unsigned digitValue(char c) { return digitValues[static_cast<unsigned char>(c)]; }

// The text on its way to the stream, handed over a block at a time.
struct SongText {
    std::FILE* out;
    std::size_t used;
    char bytes[65536];
};

// Leaves the block empty whether or not the write succeeded; the stream's error flag keeps a
// failure.
void flushSongText(SongText& text) {
    if (text.used > 0) std::fwrite(text.bytes, 1, text.used, text.out);
    text.used = 0;
}

// Room for a line of at most length bytes.
char* lineSpace(SongText& text, std::size_t length) {
    // Holds only for a length up to the whole block, since a flush can free no more than that.
    // Longer lines have to go round the block, as writeLabelLine does.
    if (sizeof text.bytes - text.used < length) flushSongText(text);
    return text.bytes + text.used;
}

// end must come from a pointer lineSpace gave; until this call the line's bytes do not count as
// used.
void endLine(SongText& text, const char* end) { text.used = static_cast<std::size_t>(end - text.bytes); }

char* putText(char* at, std::string_view literal) {
    if (literal.empty()) return at;  // an empty view may hold no address at all
    std::memcpy(at, literal.data(), literal.size());
    return at + literal.size();
}

// Lower-case hex with at least minimumDigits digits, as "%N.Nx" prints it.
char* putHex(char* at, std::uint32_t value, int minimumDigits) {
    // Starts at 1 so that 0 still prints a digit, and stops at 8 so that the shift stays below 32
    // bits. 0x123 with a minimum of 2 gives "123", and 5 gives "05".
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    if (digits < minimumDigits) digits = minimumDigits;
    for (int d = digits - 1; d >= 0; --d) *at++ = hexDigits[(value >> (4 * d)) & 0x0F];
    return at;
}

// "#xx," for each byte: a row line is its start and one of these a byte,
// the last comma made the line end.
constexpr std::size_t hexFieldLength = 4;
constexpr std::array<std::array<char, hexFieldLength>, 256> hexFields = [] {
    std::array<std::array<char, hexFieldLength>, 256> fields{};
    // Byte 31 gives "#1f,".
    for (std::size_t b = 0; b < 256; ++b) fields[b] = {'#', hexDigits[b >> 4], hexDigits[b & 0x0F], ','};
    return fields;
}();
static_assert(rowLineStart.size() + hexFieldLength == rowLineWithoutDrum.size() &&
                  rowLineWithoutDrum.size() + hexFieldLength * toneChannels == rowLineLength,
              "a row line is its start, the drum field or its place, and a field a channel");

constexpr std::size_t hexLineLength = 16;  // a literal of at most six bytes, eight digits, the line end

void writeHexLine(SongText& text, std::string_view prefix, std::uint32_t value, int minimumDigits) {
    char* at = putHex(putText(lineSpace(text, hexLineLength), prefix), value, minimumDigits);
    *at++ = '\n';
    endLine(text, at);
}

// A line of prefix and a label (or of a literal alone), whatever its length.
void writeLabelLine(SongText& text, std::string_view prefix, std::string_view label) {
    const std::size_t length = prefix.size() + label.size() + 1;
    // A label too long for the block is written directly. The flush comes first so that the lines
    // already collected stay ahead of it.
    if (length > sizeof text.bytes) {
        flushSongText(text);
        if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), text.out);
        std::fwrite(label.data(), 1, label.size(), text.out);
        std::fputc('\n', text.out);
        return;
    }
    char* at = putText(putText(lineSpace(text, length), prefix), label);
    *at++ = '\n';
    endLine(text, at);
}

void writeOrderList(SongText& text, const Song& song) {
    writeLabelLine(text, {}, orderListLabel);
    std::size_t missing = 0;
    for (std::size_t position = 0; position < song.order.size(); ++position) {
        if (position == song.loopPosition) writeLabelLine(text, {}, loopLabel);
        const std::uint32_t pattern = song.order[position];
        // Each position without a pattern takes the next missing entry, so missingEntries must
        // hold exactly one entry for each such position, in position order.
        const std::string& label = pattern != noPattern ? song.patterns[pattern].label
                                                        : song.undefinedLabels[song.missingEntries[missing++].label];
        writeLabelLine(text, orderEntryStart, label);
    }
    writeLabelLine(text, {}, orderListTerminator);
    writeLabelLine(text, {}, loopWordLine);
}

}  // namespace

// Needs rowLineLength bytes at at. Both forms put the first note value at column 8, so the channel
// fields land in the same place with a drum or without.
char* formatRowLine(char* at, const SongRow& row) {
    if (row.hasDrum) {
        putText(at, rowLineStart);
        std::memcpy(at + rowLineStart.size(), hexFields[row.drum].data(), hexFieldLength);
    } else {
        putText(at, rowLineWithoutDrum);
    }
    char* field = at + rowLineWithoutDrum.size();
    for (std::size_t c = 0; c < toneChannels; ++c)
        std::memcpy(field + hexFieldLength * c, hexFields[row.values[c]].data(), hexFieldLength);
    // The last field's comma stands at column 39 and is replaced by the line end.
    at[rowLineLength - 1] = '\n';
    return at + rowLineLength;
}

bool readRowLine(std::string_view line, SongRow& row) {
    // The exact length is checked first, which keeps every fixed column read below inside the
    // line.
    if (line.size() != rowLineLength - 1 || line.substr(0, rowLineStart.size()) != rowLineStart) return false;
    const bool drum = line[rowLineStart.size()] == '#';
    if (!drum && line.substr(0, rowLineWithoutDrum.size()) != rowLineWithoutDrum) return false;
    std::uint8_t bytes[1 + toneChannels];
    // Field 0 is the drum's, so a row without a drum starts at field 1 and bytes[0] stays unset;
    // row.drum takes 0 then.
    for (std::size_t i = drum ? 0 : 1; i < 1 + toneChannels; ++i) {
        const std::size_t at = rowLineStart.size() + 4 * i;  // '#', two digits, then ',' or the end
        const unsigned high = digitValue(line[at + 1]), low = digitValue(line[at + 2]);
        // The last field ends at the line's last character, so the comma is looked for only after
        // the fields before it.
        if (line[at] != '#' || high > 15 || low > 15 || (i < toneChannels && line[at + 3] != ',')) return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // row is written only here, after every field has passed, so a refused line leaves it as it
    // was.
    row.hasDrum = drum;
    row.drum = drum ? bytes[0] : 0;
    for (std::size_t c = 0; c < toneChannels; ++c) row.values[c] = bytes[c + 1];
    return true;
}

void writeSongSourceHead(std::FILE* out, const Song& song) {
    SongText text;
    text.out = out;
    text.used = 0;
    writeOrderList(text, song);
    flushSongText(text);
}

void writePatternSource(std::FILE* out, const Song& song, std::size_t p) {
    SongText text;
    text.out = out;
    text.used = 0;
    const SongPattern& pattern = song.patterns[p];
    writeLabelLine(text, {}, pattern.label);
    std::uint32_t word = pattern.tempoWord;
    // The binary search relies on wideTempoWords being in pattern order.
    const auto wide = std::lower_bound(song.wideTempoWords.begin(), song.wideTempoWords.end(), p,
                                       [](const WideTempoWord& w, std::size_t at) { return w.pattern < at; });
    // tempoWord has only 16 bits, so the wide word takes its place in the text: 65792 is written
    // as "#10100", five digits.
    if (wide != song.wideTempoWords.end() && wide->pattern == p) word = static_cast<std::uint32_t>(wide->word);
    writeHexLine(text, tempoWordStart, word, 4);
    for (const SongRow& row : pattern.rows) endLine(text, formatRowLine(lineSpace(text, rowLineLength), row));
    writeHexLine(text, endMarkerStart, song.edition->endMarker, 2);
    // Without this the lines still in the block would never reach the stream.
    flushSongText(text);
}

void writeSongSource(std::FILE* out, const Song& song) {
    writeSongSourceHead(out, song);
    for (std::size_t p = 0; p < song.patterns.size(); ++p) writePatternSource(out, song, p);
}
