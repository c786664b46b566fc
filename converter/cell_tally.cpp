#include "cell_tally.h"

#include <algorithm>

namespace {

// A cell's effect type and the high nibble of its parameter for E5x.
constexpr unsigned fineTuneEffect = xm::extendedCommand << 4 | xm::fineTune;

constexpr unsigned drumRole = 8;  // a drum instrument's role index
constexpr std::size_t cellReadings = 16;  // room for every role index plus note kind, 0 to 11

// Where in CellCounts::noteSeen a note of the drum instrument marks its
// note, one of another instrument that instrument, and a cell without a
// note the spare place after them.
constexpr std::size_t otherInstrumentNotes = 256;
constexpr std::size_t withoutNote = 512;

constexpr std::size_t effectLanes = 8;  // a power of two

// The channels whose cells a pattern's data can reach, eight at least: a
// cell takes a byte at least, so no row holds more cells than its pattern
// has bytes, whatever channel count the header declares. The counts kept
// by channel follow this, so that their memory follows the cells present.
std::size_t channelsReached(const ModuleLayout& layout) {
    std::uint64_t most = 0;
    for (const PatternLocation& location : layout.patterns) most = std::max(most, location.dataEnd - location.dataOffset);
    const auto declared = static_cast<std::uint64_t>(layout.header.channelCount);
    return static_cast<std::size_t>(std::max<std::uint64_t>(std::min(declared, most), toneChannels));
}

// The counts while the cells pass, added into the tally at the end: plain
// histograms, which a cell adds one to without a test, and marks, which it
// stores without reading.
struct CellCounts {
    // By channel, then by the cell's role index plus note kind, which give
    // its kinds; at most every row of every pattern, 65,535 times 65,535,
    // which 32 bits hold.
    std::vector<std::uint32_t> cells;
    // By lane (the channel's number modulo effectLanes), then by effect
    // type: the cells with an effect. A cell adds to its lane's, so that
    // the next cell, in the next channel, need not wait for its store when
    // both have the same effect.
    std::vector<std::uint32_t> effects;
    std::array<bool, xm::highestNote + 1> toneNotesUsed{};  // and 0, for every other cell
    std::array<bool, withoutNote + 1> noteSeen{};  // by drum note, then by instrument of another note
    long volumes = 0;                          // cells with a volume
    long playedLower = 0;
    long keptFineTunes = 0;                    // fine-tunes of sounding tone notes, which the conversion reads
};

// What a pattern's cells showed: the readings (role index plus note kind)
// in the first eight channels and past them, one bit each, and whether a
// note played lower.
struct PatternReadings {
    unsigned early = 0, late = 0, lower = 0;
};

// The cell at offset, which it moves past: read in place when all its
// bytes lie inside, else through a copy.
inline PatternCell cellAt(const ModuleImage& image, bool inside, std::uint64_t& offset, std::uint64_t end) {
    return inside && end - offset >= xm::longestCell ? decodeCellBytes(image.bytes + offset, offset)
                                                     : decodeCell(image, offset, end);
}

// Whether a sounding tone note plays lower, by the cell's fine-tune: its
// index in CellRules::playedLower, and whether the cell fine-tunes.
inline unsigned fineTuneColumnOf(const PatternCell& cell) {
    const bool fineTune = (cell.effectType << 4 | cell.effectParam >> 4) == fineTuneEffect;
    return fineTune ? cell.effectParam & 0x0Fu : noFineTune;
}

// Counts the cells of one row of a pattern in channels from channel to
// last, the first eight or those past them; moves offset past them. With
// whole, every cell of the row lies inside the image and before end, so
// that none needs a test of its bounds. No cell takes a branch on what it
// holds: the cells follow no pattern a branch predictor could learn. Each
// cell adds to counts of its own channel: the processor need not wait for
// one cell's count to add the next. Past the eighth channel no note
// sounds, which leaves the loop fewer values to hold.
template <bool late, bool whole>
void countRow(CellCounts& counts, PatternReadings& readings, const CellRules& rules, const ModuleImage& image,
              std::uint64_t& offsetIn, std::uint64_t end, int channel, int last) {
    // Locals, so that nothing the loop stores can make them reload.
    const std::uint8_t* const bytes = image.bytes;
    const std::uint8_t* const roleIndex = rules.roleIndex.data();
    const std::uint8_t* const noteKinds = rules.noteKind.data();
    const std::uint8_t* const shows = rules.shows[0].data();
    const std::uint8_t* const playedLowerOf = rules.playedLower.data();
    bool* const toneNotesUsed = counts.toneNotesUsed.data();
    bool* const noteSeen = counts.noteSeen.data();
    std::uint32_t* const cells = counts.cells.data();
    std::uint32_t* const effects = counts.effects.data();
    const bool inside = end <= image.size;
    std::uint64_t offset = offsetIn;
    long keptFineTunes = 0, volumes = 0, playedLower = 0;
    unsigned seen = 0, lower = 0;
    for (; channel < last && (whole || offset < end); ++channel) {
        const PatternCell cell = whole ? decodeCellBytes(bytes + offset, offset) : cellAt(image, inside, offset, end);
        const unsigned role = roleIndex[cell.instrument], noteKind = noteKinds[cell.note];
        const unsigned reading = role + noteKind;
        const auto c = static_cast<std::size_t>(channel);
        ++cells[c * cellReadings + reading];
        seen |= 1u << reading;
        if (!late) {
            // Masks, not tests: a branch on whether the note sounds, or on
            // E5x, would mispredict.
            const unsigned sounding = shows[reading] >> cellFindingCount;  // 1 or 0
            const unsigned column = fineTuneColumnOf(cell);
            const unsigned lowered = playedLowerOf[cell.note * fineTuneColumns + column] & sounding;
            playedLower += static_cast<long>(lowered);
            lower |= lowered;
            toneNotesUsed[cell.note & (0u - sounding)] = true;
            keptFineTunes += static_cast<long>(sounding & (column != noFineTune));
        }
        noteSeen[noteKind == 0 ? withoutNote : role == drumRole ? cell.note : otherInstrumentNotes + cell.instrument] = true;
        volumes += cell.volume != 0;
        effects[(c & (effectLanes - 1)) * 256 + cell.effectType] += (cell.effectType | cell.effectParam) != 0;
    }
    offsetIn = offset;
    counts.keptFineTunes += keptFineTunes;
    counts.volumes += volumes;
    counts.playedLower += playedLower;
    (late ? readings.late : readings.early) |= seen;
    readings.lower |= lower;
}

// The kinds found in the cells of a pattern that showed readings.
unsigned kindsOf(const PatternReadings& readings, const CellRules& rules) {
    unsigned kinds = readings.lower << PlayedLower;
    for (std::size_t reading = 0; reading < rules.shows[0].size(); ++reading) {
        if (readings.early >> reading & 1u) kinds |= rules.shows[0][reading];
        if (readings.late >> reading & 1u) kinds |= rules.shows[1][reading];
    }
    return kinds & (toneInPlay - 1);
}

// Keeps the places of the kinds in wanted that the pattern's cells show,
// in their order, until each kind has its first placesKept; gives the kinds
// whose places are still wanted after it.
unsigned keepPlaces(CellTally& tally, const CellRules& rules, const ModuleImage& image, const ModuleLayout& layout,
                    int pattern, unsigned wanted) {
    const PatternLocation& location = layout.patterns[static_cast<std::size_t>(pattern)];
    const int channels = layout.header.channelCount;
    const bool inside = location.dataEnd <= image.size;
    std::uint64_t offset = location.dataOffset;
    for (int row = 0; row < location.rowCount && offset < location.dataEnd; ++row)
        for (int c = 0; c < channels && offset < location.dataEnd; ++c) {
            const PatternCell cell = cellAt(image, inside, offset, location.dataEnd);
            const bool late = c >= toneChannels;
            const unsigned reading = rules.roleIndex[cell.instrument] + rules.noteKind[cell.note];
            unsigned found = rules.shows[late][reading] & (toneInPlay - 1);
            if (!late && (rules.shows[0][reading] & toneInPlay) != 0)
                found |= static_cast<unsigned>(rules.playedLower[cell.note * fineTuneColumns + fineTuneColumnOf(cell)])
                         << PlayedLower;
            for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
                if ((found & wanted) >> kind & 1u) {
                    std::vector<CellPlace>& places = tally.places[kind];
                    places.push_back({pattern, row, c});
                    if (places.size() == CellTally::placesKept) wanted &= ~(1u << kind);
                }
            }
            if (wanted == 0) return 0;
        }
    return wanted;
}

}  // namespace

CellTally emptyTally() {
    CellTally tally;
    for (std::vector<CellPlace>& places : tally.places) places.reserve(CellTally::placesKept);
    return tally;
}

void tallySharedPatterns(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules,
                         PatternShare& share) {
    const int channelCount = layout.header.channelCount;
    // The first row pass reads the first eight channels, or as many as
    // there are (a module the converter refuses is still checked).
    const int early = std::min(channelCount, toneChannels);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(channelCount) * xm::longestCell;  // the most a row's cells take
    const std::size_t channels = channelsReached(layout);
    CellCounts counts;
    counts.cells.assign(channels * cellReadings, 0);
    counts.effects.assign(effectLanes * 256, 0);
    tally.kindsOfPattern.assign(layout.patterns.size(), 0);
    for (std::size_t p; (p = share.next.fetch_add(1, std::memory_order_relaxed)) < layout.patterns.size();) {
        const PatternLocation& location = layout.patterns[p];
        const std::uint64_t end = location.dataEnd;
        std::uint64_t offset = location.dataOffset;
        PatternReadings readings;
        // Past the end of the packed data the cells are empty: none is counted.
        const bool inside = end <= image.size;
        for (int row = 0; row < location.rowCount && offset < end; ++row) {
            if (inside && end - offset >= rowBytes) {
                countRow<false, true>(counts, readings, rules, image, offset, end, 0, early);
                countRow<true, true>(counts, readings, rules, image, offset, end, toneChannels, channelCount);
            } else {
                countRow<false, false>(counts, readings, rules, image, offset, end, 0, early);
                countRow<true, false>(counts, readings, rules, image, offset, end, toneChannels, channelCount);
            }
        }
        tally.kindsOfPattern[p] = static_cast<std::uint8_t>(kindsOf(readings, rules));
    }
    // Each channel's cells by what they show.
    tally.lateToneChannels.assign(channels, false);
    tally.lateNonDrumNotes.assign(channels, 0);
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t reading = 0; reading < rules.shows[0].size(); ++reading) {
            const auto cells = static_cast<long>(counts.cells[c * cellReadings + reading]);
            const unsigned found = rules.shows[c < toneChannels ? 0 : 1][reading] & (toneInPlay - 1);
            for (std::size_t kind = 0; kind < cellFindingCount; ++kind)
                if ((found >> kind) & 1u) tally.counts[kind] += cells;
            if (cells != 0 && (found >> ToneBeyondEight & 1u) != 0) tally.lateToneChannels[c] = true;
            if ((found >> LateNonDrum & 1u) != 0) tally.lateNonDrumNotes[c] += cells;
        }
    tally.counts[PlayedLower] = counts.playedLower;
    tally.volumeEntries = counts.volumes;
    // The instruments and drum notes the notes had.
    for (std::size_t byte = 0; byte < 256; ++byte) {
        tally.ignoredInstruments[byte] = counts.noteSeen[otherInstrumentNotes + byte] && rules.roleIndex[byte] == 0;
        const unsigned kind = rules.noteKind[byte];
        tally.offKeyDrumNotes[byte] = counts.noteSeen[byte] && (kind == 1 || kind == 2);
    }
    // The conversion reads every tempo effect and the fine-tunes of sounding
    // tone notes; it drops every other effect.
    for (std::size_t lane = 0; lane < effectLanes; ++lane)
        for (std::size_t type = 0; type < 256; ++type)
            if (type != xm::setSpeedOrBpm) tally.droppedEffects[type] += static_cast<long>(counts.effects[lane * 256 + type]);
    tally.droppedEffects[xm::extendedCommand] -= counts.keptFineTunes;
    for (std::size_t note = 1; note < counts.toneNotesUsed.size(); ++note)
        tally.toneNotesUsed[note] = counts.toneNotesUsed[note];
}

void addTally(CellTally& tally, const CellTally& other) {
    for (std::size_t kind = 0; kind < cellFindingCount; ++kind) tally.counts[kind] += other.counts[kind];
    for (std::size_t note = 0; note < tally.toneNotesUsed.size(); ++note) tally.toneNotesUsed[note] |= other.toneNotesUsed[note];
    for (std::size_t byte = 0; byte < 256; ++byte) {
        tally.droppedEffects[byte] += other.droppedEffects[byte];
        tally.ignoredInstruments[byte] |= other.ignoredInstruments[byte];
        tally.offKeyDrumNotes[byte] |= other.offKeyDrumNotes[byte];
    }
    tally.volumeEntries += other.volumeEntries;
    for (std::size_t c = 0; c < tally.lateToneChannels.size(); ++c) {
        tally.lateToneChannels[c] = tally.lateToneChannels[c] || other.lateToneChannels[c];
        tally.lateNonDrumNotes[c] += other.lateNonDrumNotes[c];
    }
    for (std::size_t p = 0; p < tally.kindsOfPattern.size(); ++p) tally.kindsOfPattern[p] |= other.kindsOfPattern[p];
}

void keepFirstPlaces(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules) {
    // The first places of each kind lie in the first patterns that show it,
    // which are read again for them.
    unsigned wanted = (1u << cellFindingCount) - 1;
    for (std::size_t p = 0; p < layout.patterns.size() && wanted != 0; ++p)
        if ((tally.kindsOfPattern[p] & wanted) != 0)
            wanted = keepPlaces(tally, rules, image, layout, static_cast<int>(p), wanted);
}

void tallyCells(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules) {
    PatternShare all;
    tallySharedPatterns(tally, image, layout, rules, all);
    keepFirstPlaces(tally, image, layout, rules);
}
