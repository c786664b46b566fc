#include "song_decoder.h"

#include <array>
#include <cstdio>

#include "converter_messages.h"
#include "pattern_label.h"

namespace {

// A warning: its line as printf formats it from the values, and its place.
void warn(const SongContext& context, const char* format, const char* what, ConversionMessage place, int a, int b,
          int c = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    place.kind = MessageKind::Warning;
    place.line = line;
    place.what = what;
    context.messages(place);
}

// The order list: each position's pattern, or noPattern where it names a
// pattern the module does not have, its label then kept once.
void decodeOrderList(const SongContext& context, Song& song) {
    const ModuleHeader& header = context.layout.header;
    const int loopPosition = loopPositionOf(header);
    if (header.restartPosition >= header.songLength)
        warn(context, converterMessage::restartOutOfRange,
             "restart position out of range, the song loops to position 00", {}, header.restartPosition, 0);

    song.loopPosition = static_cast<std::size_t>(loopPosition);
    song.order.reserve(static_cast<std::size_t>(header.songLength));
    for (int position = 0; position < header.songLength; ++position) {
        const int pattern = orderEntry(context.image, position);
        if (pattern < header.patternCount) {
            song.order.push_back(static_cast<std::uint32_t>(pattern));
            continue;
        }
        ConversionMessage place{};
        place.position = position;
        place.pattern = pattern;
        warn(context, converterMessage::missingPattern, "names a missing pattern", place, position, pattern);
        const std::string label = patternLabel(static_cast<std::uint16_t>(pattern));
        std::size_t index = 0;
        while (index < song.undefinedLabels.size() && song.undefinedLabels[index] != label) ++index;
        if (index == song.undefinedLabels.size()) song.undefinedLabels.push_back(label);
        song.missingEntries.push_back({static_cast<std::size_t>(position), index});
        song.order.push_back(noPattern);
    }
}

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
void decodeRows(const SongContext& context, const CellRules& rules, const PatternLocation& location,
                TempoChange& change, std::vector<SongRow>& rows, std::vector<NotePlace>& clampedNotes) {
    // Locals, so that nothing the row loop stores can make them reload.
    const ModuleImage image = context.image;
    const EditionProfile& profile = context.profile;
    const std::uint8_t drumInstrument = profile.drumInstrument;
    const std::array<std::uint8_t, 256>& drumCodeOf = rules.drumCodeOfNote;
    const int channelCount = context.layout.header.channelCount;
    const std::uint64_t end = location.dataEnd;
    rows.resize(static_cast<std::size_t>(location.rowCount));
    clampedNotes.clear();
    TempoChange tempo = change;
    SongRow held{};
    std::uint64_t offset = location.dataOffset;

    const auto takeTempoAndDrum = [&](const PatternCell& cell, std::uint8_t drum) {
        takeTempoEffect(tempo, cell);
        const std::uint8_t code = select(cell.instrument == drumInstrument, drumCodeOf[cell.note], 0);
        return select(code != 0, code, drum);
    };

    // One row's cells, each taken by next: channels not reached keep their
    // held values.
    const auto decodeRow = [&](int row, auto next) {
        std::uint8_t drum = 0;
        for (int channel = 0; channel < toneChannels && offset < end; ++channel) {
            const PatternCell cell = next();
            drum = takeTempoAndDrum(cell, drum);
            std::uint8_t& value = held.values[static_cast<std::size_t>(channel)];
            if (cell.note == xm::keyOff) {
                value = 0;
            } else if (isNote(cell.note) && isToneInstrument(profile, cell.instrument)) {
                bool clamped = false;
                value = toneValue(profile, context.notes[cell.note - 1u], cell, clamped);
                if (clamped)
                    clampedNotes.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(channel)});
            }
        }
        for (int channel = toneChannels; channel < channelCount && offset < end; ++channel)
            drum = takeTempoAndDrum(next(), drum);
        held.hasDrum = drum != 0;
        held.drum = drum;
        rows[static_cast<std::size_t>(row)] = held;
    };
    // Past the end of the packed data every cell is empty and changes
    // nothing. A row whose cells all lie inside, as most do, is read
    // without a test of each cell's bounds.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(channelCount) * xm::longestCell;
    for (int row = 0; row < location.rowCount; ++row) {
        if (end <= image.size && offset <= end && end - offset >= rowBytes)
            decodeRow(row, [&] { return decodeCellBytes(image.bytes + offset, offset); });
        else
            decodeRow(row, [&] { return decodeCell(image, offset, end); });
    }
    change = tempo;
}

// A pattern into the song: its messages, the tempo warning and then the
// note warnings in row-major order, come as xm2korvel prints them. A tempo
// word past 16 bits is kept whole beside the song, which plays its low 16.
void decodePattern(const SongContext& context, const CellRules& rules, int pattern, TempoState& tempo,
                   std::vector<NotePlace>& clampedNotes, ConvertedSong& converted) {
    const PatternLocation& location = context.layout.patterns[static_cast<std::size_t>(pattern)];
    Song& song = converted.song;
    SongPattern& decoded = song.patterns[static_cast<std::size_t>(pattern)];
    TempoChange change;
    decodeRows(context, rules, location, change, decoded.rows, clampedNotes);
    converted.tempoChanges.push_back(change);
    tempo = afterPattern(tempo, change);
    const TempoWord word = computeTempoWord(tempo);
    decoded.tempoWord = static_cast<std::uint16_t>(word.value);
    if (word.value < 0 || word.value > 0xFFFF)
        song.wideTempoWords.push_back({static_cast<std::size_t>(pattern), word.value});
    if (!word.fits) {
        ConversionMessage place{};
        place.pattern = pattern;
        warn(context, converterMessage::tempoOutOfRange, "tempo or BPM out of range", place, pattern,
             location.rowCount, context.layout.header.channelCount);
    }
    for (const NotePlace& note : clampedNotes) {
        ConversionMessage place{};
        place.pattern = pattern;
        place.row = note.row;
        place.channel = note.channel;
        warn(context, converterMessage::noteOutOfRange, "note out of range", place, pattern, note.row,
             note.channel);
    }
}

}  // namespace

int loopPositionOf(const ModuleHeader& header) {
    return header.restartPosition < header.songLength ? header.restartPosition : 0;
}

SongDecoding startSong(const SongContext& context, ConvertedSong& converted) {
    Song& song = converted.song;
    song.edition = &context.profile;
    const std::size_t patternCount = context.layout.patterns.size();
    song.patterns.resize(patternCount);
    for (std::size_t p = 0; p < patternCount; ++p) song.patterns[p].label = patternLabel(static_cast<std::uint16_t>(p));
    decodeOrderList(context, song);
    converted.tempoChanges.reserve(patternCount);
    return {cellRulesOf(context.profile, context.notes), initialTempo(context.layout.header), {}, 0};
}

bool decodeNextPattern(const SongContext& context, SongDecoding& decoding, ConvertedSong& converted) {
    if (decoding.next >= context.layout.patterns.size()) return false;
    decodePattern(context, decoding.rules, static_cast<int>(decoding.next++), decoding.tempo, decoding.clampedNotes,
                  converted);
    return true;
}

void decodeSong(const SongContext& context, ConvertedSong& converted) {
    SongDecoding decoding = startSong(context, converted);
    while (decodeNextPattern(context, decoding, converted)) {
    }
}
