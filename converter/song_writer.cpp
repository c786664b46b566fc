#include "song_writer.h"

#include <array>
#include <cstring>
#include <vector>

#include "converter_messages.h"
#include "pattern_label.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::size_t longestLine = 64;

// The song source's text on its way to the stream, handed over a block at
// a time.
struct SongText {
    std::FILE* out;  // null: the text goes nowhere
    std::size_t used;
    char bytes[65536];
};

void flushSongText(SongText& text) {
    if (text.used > 0 && text.out != nullptr) std::fwrite(text.bytes, 1, text.used, text.out);
    text.used = 0;
}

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

// A line of prefix and a number in hex of at least minimumDigits digits.
void writeHexLine(SongText& text, const char* prefix, std::uint32_t value, int minimumDigits) {
    char* at = putHex(putText(lineSpace(text), prefix), value, minimumDigits);
    *at++ = '\n';
    endLine(text, at);
}

void writeLine(SongText& text, const char* line) { endLine(text, putText(lineSpace(text), line)); }

// A warning: its line as printf formats it from the values, and its place.
void warn(const SongContext& song, const char* format, const char* what, ConversionMessage place, int a, int b,
          int c = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    place.kind = MessageKind::Warning;
    place.line = line;
    place.what = what;
    song.messages(place);
}

void writeOrderList(SongText& text, const SongContext& song) {
    const ModuleHeader& header = song.layout.header;
    const int loopPosition = loopPositionOf(header);
    if (header.restartPosition >= header.songLength)
        warn(song, converterMessage::restartOutOfRange,
             "restart position out of range, the song loops to position 00", {}, header.restartPosition, 0);

    writeLine(text, "module\n");
    for (int position = 0; position < header.songLength; ++position) {
        const int pattern = orderEntry(song.image, position);
        if (pattern >= header.patternCount) {
            ConversionMessage place{};
            place.position = position;
            place.pattern = pattern;
            warn(song, converterMessage::missingPattern, "names a missing pattern", place,
                 position, pattern);
        }
        if (position == loopPosition) writeLine(text, ".loop\n");
        writeHexLine(text, "\tdw .p", static_cast<std::uint32_t>(pattern), 2);
        if (song.receiver != nullptr) song.receiver->orderEntry(position, pattern, position == loopPosition);
    }
    writeLine(text, "\tdw 0\n\tdw .loop\n");
}

struct NotePlace {
    std::uint16_t row;
    std::uint8_t channel;
};

// A pattern decoded once: its rows and the places of the notes whose
// fine-tuned values were clamped. The buffers are reused from pattern to
// pattern.
struct DecodedPattern {
    std::vector<SongSourceRow> rows;
    std::vector<NotePlace> clampedNotes;
};

// A tone note's table entry, moved by x - 8 when its cell holds E5x and
// held within the profile's bounds; clamped tells when it had to be.
std::uint8_t toneValue(const EditionProfile& profile, std::uint8_t entry, const PatternCell& cell, bool& clamped) {
    if (!isFineTune(cell)) return entry;
    std::int32_t value = entry + fineTuneShift(cell);
    clamped = value < profile.noteFloor || value > profile.noteCeiling;
    if (value < profile.noteFloor) value = profile.noteFloor;
    if (value > profile.noteCeiling) value = profile.noteCeiling;
    return static_cast<std::uint8_t>(value);
}

// a when choose is true, else b, without a branch.
std::uint8_t select(bool choose, std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(b ^ ((a ^ b) & -static_cast<int>(choose)));
}

// The one pass over a pattern's cells. Channels 1 to 8 keep their value
// until a tone note or a key off (whatever the instrument) changes it; a
// drum note on any channel sets the row's drum code, and the highest
// channel with one wins; tempo effects count on every channel.
//
// The tempo and drum choices, made for every cell of every channel, are
// masks and selects rather than branches: the cells of a pattern follow no
// pattern a branch predictor could learn. Measured in memory (medians of
// five), the largest module takes 14.7 ms with them against 26.3 ms with
// plain ifs, the typical module 143 us either way. The note values of the
// first eight channels gain nothing from it and keep plain ifs.
void decodePattern(const SongContext& song, const CellRules& rules, const PatternLocation& location,
                   TempoChange& change, DecodedPattern& decoded) {
    // Locals, so that nothing the row loop stores can make them reload.
    const ModuleImage image = song.image;
    const EditionProfile& profile = song.profile;
    const std::uint8_t drumInstrument = profile.drumInstrument;
    const std::array<std::uint8_t, 256>& drumCodeOf = rules.drumCodeOfNote;
    const int channelCount = song.layout.header.channelCount;
    const std::uint64_t end = location.dataEnd;
    decoded.rows.resize(static_cast<std::size_t>(location.rowCount));
    decoded.clampedNotes.clear();
    TempoChange tempo = change;
    SongSourceRow held{};
    std::uint64_t offset = location.dataOffset;

    const auto takeTempoAndDrum = [&](const PatternCell& cell, std::uint8_t drum) {
        takeTempoEffect(tempo, cell);
        const std::uint8_t code = select(cell.instrument == drumInstrument, drumCodeOf[cell.note], 0);
        return select(code != 0, code, drum);
    };

    for (int row = 0; row < location.rowCount; ++row) {
        std::uint8_t drum = 0;
        // Past the end of the packed data every cell is empty and changes
        // nothing: the channels not reached keep their held values.
        for (int channel = 0; channel < toneChannels && offset < end; ++channel) {
            const PatternCell cell = decodeCell(image, offset, end);
            drum = takeTempoAndDrum(cell, drum);
            std::uint8_t& value = held.values[channel];
            if (cell.note == xm::keyOff) {
                value = 0;
            } else if (isNote(cell.note) && isToneInstrument(profile, cell.instrument)) {
                bool clamped = false;
                value = toneValue(profile, song.notes[cell.note - 1u], cell, clamped);
                if (clamped)
                    decoded.clampedNotes.push_back(
                        {static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(channel)});
            }
        }
        for (int channel = toneChannels; channel < channelCount && offset < end; ++channel) {
            const PatternCell cell = decodeCell(image, offset, end);
            drum = takeTempoAndDrum(cell, drum);
        }
        held.drum = drum;
        decoded.rows[static_cast<std::size_t>(row)] = held;
    }
    change = tempo;
}

void writePatternBlock(SongText& text, const SongContext& song, const CellRules& rules,
                       const PatternLocation& location, int pattern, TempoState& tempo, DecodedPattern& decoded) {
    TempoChange change;
    decodePattern(song, rules, location, change, decoded);
    tempo = afterPattern(tempo, change);
    // The pattern's messages come before its text: the tempo warning, then
    // the note warnings in row-major order.
    const TempoWord word = computeTempoWord(tempo);
    if (!word.fits) {
        ConversionMessage place{};
        place.pattern = pattern;
        warn(song, converterMessage::tempoOutOfRange, "tempo or BPM out of range",
             place, pattern, location.rowCount, song.layout.header.channelCount);
    }
    for (const NotePlace& note : decoded.clampedNotes) {
        ConversionMessage place{};
        place.pattern = pattern;
        place.row = note.row;
        place.channel = note.channel;
        warn(song, converterMessage::noteOutOfRange, "note out of range", place, pattern,
             note.row, note.channel);
    }
    if (song.receiver != nullptr)
        song.receiver->pattern(pattern, change, word.value, decoded.rows.data(), decoded.rows.size());
    if (text.out == nullptr) return;

    writeHexLine(text, patternLabelPrefix.data(), static_cast<std::uint32_t>(pattern), patternLabelDigits);
    writeHexLine(text, "\tdw #", static_cast<std::uint32_t>(word.value), 4);
    for (const SongSourceRow& row : decoded.rows) endLine(text, formatRowLine(lineSpace(text), row.drum, row.values));
    writeHexLine(text, "\tdb #", song.profile.endMarker, 2);
}

}  // namespace

int loopPositionOf(const ModuleHeader& header) {
    return header.restartPosition < header.songLength ? header.restartPosition : 0;
}

char* formatRowLine(char* at, std::uint8_t drum, const std::uint8_t (&values)[toneChannels]) {
    if (drum != 0) {
        at = putHexByte(putText(at, "\tdb "), drum);
        *at++ = ',';
    } else {
        at = putText(at, "\tdb     ");
    }
    for (std::size_t c = 0; c < toneChannels; ++c) {
        if (c > 0) *at++ = ',';
        at = putHexByte(at, values[c]);
    }
    *at++ = '\n';
    return at;
}

void writeSongSource(std::FILE* out, const SongContext& song) {
    SongText text;
    text.out = out;
    text.used = 0;
    writeOrderList(text, song);
    TempoState tempo = initialTempo(song.layout.header);
    DecodedPattern decoded;
    const CellRules rules = cellRulesOf(song.profile, song.notes);
    for (std::size_t p = 0; p < song.layout.patterns.size(); ++p)
        writePatternBlock(text, song, rules, song.layout.patterns[p], static_cast<int>(p), tempo, decoded);
    flushSongText(text);
}
