// The module checks' tally of the cells against a plain count, one cell at
// a time from the edition's own rules, on the real modules and on modules
// of random cells: packed and unpacked, with any byte in any field, eight
// channels and more, and a pattern whose data ends inside a cell; counted
// at once, and shared out between two counts.
#include "cell_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated_modules.h"
#include "note_table.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tally as the checks define it, counted cell by cell.
CellTally plainTally(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& edition) {
    // The expected values come from the same table that the test hands to cellRulesOf, so a
    // difference found is in the counting and not in the notes' values.
    const NoteValueTable notes = buildNoteValueTable();
    CellTally tally;
    const int channelCount = layout.header.channelCount;
    // The walk below reads eight cells a row even when the module has fewer channels, so the
    // per-channel lists need at least eight places. A module of 4 channels gets 8, one of 12 gets
    // 12.
    const auto channels = static_cast<std::size_t>(std::max(channelCount, 8));
    tally.lateToneChannels.assign(channels, false);
    tally.lateNonDrumNotes.assign(channels, 0);
    tally.kindsOfPattern.assign(layout.patterns.size(), 0);
    // Fine-tunes on tone notes in the first eight channels, kept apart so that they can be taken
    // off the dropped effects at the end.
    long keptFineTunes = 0;
    std::array<long, 256> effects{};
    const auto count = [&](const PatternCell& cell, int pattern, int row, int channel) {
        const bool late = channel >= 8, note = isNote(cell.note);
        const bool tone = isToneInstrument(edition, cell.instrument);
        // Tone is decided first: an instrument that passed both tests would count as tone and
        // never as drum.
        const bool drum = !tone && cell.instrument == edition.drumInstrument;
        const bool key = drumKeyIndex[cell.note] >= 0;
        // The table starts at note 1, so a cell without a note must not index it: note 0 less 1u
        // would wrap to a huge index.
        const int value = note ? notes[cell.note - 1u] : 0;
        // One bit per kind, because a cell can be of several kinds at once: a tone note in channel
        // index 8 sets both ToneBeyondEight and LateNonDrum.
        unsigned found = 0;
        if (note && tone && late) found |= 1u << ToneBeyondEight;
        if (note && !tone && !drum) found |= 1u << IgnoredInstrument;
        if (note && drum && !key) found |= 1u << DrumOffKeys;
        // A tone note on a drum key is left out here even when its value is 0.
        if (note && tone && !late && !key && value == 0) found |= 1u << SilentNote;
        if (note && late && !(drum && key)) found |= 1u << LateNonDrum;
        const bool inPlay = note && tone && !late;
        // A value of 0 is already a SilentNote or on a drum key, and must not reach the clamp,
        // which could turn it into a value that looks played.
        if (inPlay && value != 0) {
            const int played = isFineTune(cell) ? std::clamp(value + fineTuneShift(cell), edition.noteFloor, edition.noteCeiling)
                                                : value;
            if (played < lowestPlayedValue) found |= 1u << PlayedLower;
        }
        // The count takes in every cell of the kind, but places stop at placesKept. They are the
        // first ones in walking order: by pattern, then row, then channel.
        for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
            if ((found >> kind & 1u) == 0) continue;
            ++tally.counts[kind];
            if (tally.places[kind].size() < CellTally::placesKept) tally.places[kind].push_back({pattern, row, channel});
        }
        // The kinds of a pattern's cells are gathered in one byte, so each kind's bit must lie
        // within 0 to 7.
        tally.kindsOfPattern[static_cast<std::size_t>(pattern)] |= static_cast<std::uint8_t>(found);
        if (inPlay) tally.toneNotesUsed[cell.note] = true;
        if (inPlay && isFineTune(cell)) ++keptFineTunes;
        // Type 0 with a parameter is still an effect and counts under 0; only a cell with both
        // bytes zero has none.
        if (cell.effectType != 0 || cell.effectParam != 0) ++effects[cell.effectType];
        tally.volumeEntries += cell.volume != 0;
        if (note && !tone && !drum) tally.ignoredInstruments[cell.instrument] = true;
        if (note && drum && !key) tally.offKeyDrumNotes[cell.note] = true;
        if (found >> ToneBeyondEight & 1u) tally.lateToneChannels[static_cast<std::size_t>(channel)] = true;
        if (found >> LateNonDrum & 1u) ++tally.lateNonDrumNotes[static_cast<std::size_t>(channel)];
    };
    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        // decodeCell moves this offset on as it reads, so cells must be decoded strictly in order,
        // with none skipped.
        std::uint64_t offset = location.dataOffset;
        // Eight channels first, whatever the count, then the rest; no cell
        // past the pattern's data.
        for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row)
            for (int c = 0; c < std::max(channelCount, 8) && offset < location.dataEnd; ++c)
                if (c < 8 || c < channelCount) count(decodeCell(image, offset, location.dataEnd), static_cast<int>(p), row, c);
    }
    for (std::size_t type = 0; type < 256; ++type)
        if (type != xm::setSpeedOrBpm) tally.droppedEffects[type] = effects[type];
    // A fine-tune is an extended command that takes effect on a tone note in play, so it isn't
    // dropped. On a drum, or beyond the eighth channel, it stays in the dropped count.
    tally.droppedEffects[xm::extendedCommand] -= keptFineTunes;
    return tally;
}

void expectSameTally(const CellTally& got, const CellTally& plain) {
    EXPECT_EQ(got.counts, plain.counts);
    for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
        SCOPED_TRACE("places of kind " + std::to_string(kind));
        // An ASSERT here leaves the function at once, which keeps the loop below from reading past
        // the shorter list.
        ASSERT_EQ(got.places[kind].size(), plain.places[kind].size());
        for (std::size_t i = 0; i < plain.places[kind].size(); ++i) {
            EXPECT_EQ(got.places[kind][i].pattern, plain.places[kind][i].pattern);
            EXPECT_EQ(got.places[kind][i].row, plain.places[kind][i].row);
            EXPECT_EQ(got.places[kind][i].channel, plain.places[kind][i].channel);
        }
    }
    EXPECT_EQ(got.toneNotesUsed, plain.toneNotesUsed);
    EXPECT_EQ(got.droppedEffects, plain.droppedEffects);
    EXPECT_EQ(got.volumeEntries, plain.volumeEntries);
    EXPECT_EQ(got.ignoredInstruments, plain.ignoredInstruments);
    EXPECT_EQ(got.offKeyDrumNotes, plain.offKeyDrumNotes);
    EXPECT_EQ(got.lateToneChannels, plain.lateToneChannels);
    EXPECT_EQ(got.lateNonDrumNotes, plain.lateNonDrumNotes);
    EXPECT_EQ(got.kindsOfPattern, plain.kindsOfPattern);
}

// Cells of every kind: any note byte (key off and past it too), few
// instruments and now and then any, fine-tunes and other effects.
XmModule randomModule(std::uint32_t seed, int channels, bool packed) {
    // A linear congruential generator that wraps at 32 bits, so a seed gives the same module on
    // every run. The low eight bits are shifted out because they repeat after short periods. The
    // result runs from 0 to range - 1, and range must not be 0.
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    XmModule m;
    m.channels = channels;
    m.orders = {0, 1, 2};
    for (int p = 0; p < 3; ++p) {
        XmPattern pattern;
        pattern.rows = 1 + static_cast<int>(next(96));
        pattern.packed = packed;
        for (int row = 0; row < pattern.rows; ++row)
            for (int c = 0; c < channels; ++c) {
                // About a quarter of the cells are never set, so empty cells are mixed in with the
                // others.
                if (next(4) == 0) continue;
                XmCell cell;
                // Two draws in three stay within 0 to 97. The rest take any byte when packed, but
                // stop at 127 when unpacked, since a first byte with its top bit set would be read
                // as the start of a packed cell.
                cell.note = static_cast<std::uint8_t>(next(3) == 0 ? next(packed ? 256 : 128) : next(98));
                cell.instrument = static_cast<std::uint8_t>(next(8) == 0 ? next(256) : next(10));
                cell.volume = static_cast<std::uint8_t>(next(3) == 0 ? next(256) : 0);
                // Drawn once and used for both bytes, so that type and parameter belong together:
                // 0 gives 0x0E with 0x50 to 0x5F, 1 gives a type from 0 to 35 with any parameter,
                // and 2 to 5 give no effect.
                const std::uint32_t effect = next(6);
                cell.effectType = static_cast<std::uint8_t>(effect == 0 ? 0x0E : effect == 1 ? next(36) : 0);
                cell.effectParam = static_cast<std::uint8_t>(effect == 0 ? 0x50 | next(16) : effect == 1 ? next(256) : 0);
                setCell(pattern, channels, row, c, cell);
            }
        m.patterns.push_back(pattern);
    }
    return m;
}

TEST(CellTally, CountsAsThePlainCountOfEachCell) {
    std::vector<Bytes> modules = {writeXmModule(largestModule(3)), writeXmModule(typicalModule())};
    // Each module takes the next seed: the four channel counts, packed and unpacked, use 1 to 8,
    // and the cut module 9.
    std::uint32_t seed = 1;
    for (const int channels : {8, 9, 12, 32})
        for (const bool packed : {true, false}) modules.push_back(writeXmModule(randomModule(seed++, channels, packed)));
    // A pattern whose packed data ends inside a row, and inside a cell:
    // the cells there read as far as the data goes.
    XmModule cut = randomModule(seed++, 10, true);
    std::vector<std::uint8_t> data = {0x9F, 50, 1, 0x40, 0x0E, 0x53, 0x83, 97, 0x80, 0x9B, 60};
    // Only the data is replaced; the pattern keeps its row count and ten channels. The walk must
    // therefore stop at the end of the data and not at the last row.
    cut.patterns[1].data = data;
    modules.push_back(writeXmModule(cut));
    const fs::path corpus = KORVEL_XM_CORPUS;
    // The real modules are optional: without the directory the generated ones are still checked.
    // The directory's order isn't fixed, so a module number in a failure's trace may mean another
    // file on another machine.
    if (fs::is_directory(corpus))
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
            if (entry.path().extension() != ".xm") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            modules.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    for (std::size_t m = 0; m < modules.size(); ++m) {
        const ModuleImage image{modules[m].data(), modules[m].size()};
        const ModuleCheck check = checkModule(image);
        // A module that checkModule refuses is passed over, as the tally works from the layout of
        // an accepted one.
        if (check.error) continue;
        for (const EditionProfile* edition : {&editionA, &editionB}) {
            SCOPED_TRACE("module " + std::to_string(m) + ", edition " + edition->name);
            const CellRules rules = cellRulesOf(*edition, buildNoteValueTable());
            const CellTally plain = plainTally(image, check.layout, *edition);
            CellTally tally = emptyTally();
            tallyCells(tally, image, check.layout, rules);
            expectSameTally(tally, plain);
            // Shared out between two counts, the later patterns first, each
            // through a layout whose other patterns have no rows, then added.
            const std::size_t half = check.layout.patterns.size() / 2;
            ModuleLayout earlier = check.layout, later = check.layout;
            // With three patterns half is 1: earlier keeps the rows of pattern 0, later those of 1
            // and 2. Both layouts still list all three, so pattern numbers agree between the two
            // counts.
            for (std::size_t p = 0; p < check.layout.patterns.size(); ++p) (p < half ? later : earlier).patterns[p].rowCount = 0;
            CellTally shared = emptyTally(), other = emptyTally();
            PatternShare laterPatterns, earlierPatterns;
            tallySharedPatterns(shared, image, later, rules, laterPatterns);
            tallySharedPatterns(other, image, earlier, rules, earlierPatterns);
            addTally(shared, other);
            // The later patterns were counted first, so the places are settled again from the
            // whole layout; the plain tally has them in the order of the patterns.
            keepFirstPlaces(shared, image, check.layout, rules);
            SCOPED_TRACE("shared out");
            expectSameTally(shared, plain);
        }
    }
}

}  // namespace
