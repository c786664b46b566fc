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

// The counts while the cells pass, added into the tally at the end: plain
// histograms, which a cell adds one to without a test, and marks, which it
// stores without reading.
struct CellCounts {
    // By channel, then by the cell's role index plus note kind, which give
    // its kinds; at most every row of every pattern, 65,535 times 65,535,
    // which 32 bits hold.
    std::vector<std::uint32_t> cells;
    std::array<long, 256> effects{};           // by effect type, every cell with an effect
    std::array<bool, xm::highestNote + 1> toneNotesUsed{};  // and 0, for every other cell
    std::array<bool, withoutNote + 1> noteSeen{};  // by drum note, then by instrument of another note
    long volumes = 0;                          // cells with a volume
    long playedLower = 0;
    long keptFineTunes = 0;                    // fine-tunes of sounding tone notes, which the conversion reads
    unsigned placesWanted = (1u << cellFindingCount) - 1;  // one bit per kind whose places are not all kept
    unsigned patternKinds = 0;                 // the kinds found in the pattern counted
};

// Keeps the place of a cell as one of each kind in kinds, whose places are
// still wanted; gives the kinds whose places are now all kept.
unsigned keepPlace(CellTally& tally, unsigned kinds, int pattern, int row, int channel) {
    unsigned full = 0;
    for (std::size_t kind = 0; kind < cellFindingCount; ++kind) {
        if ((kinds >> kind & 1u) == 0) continue;
        std::vector<CellPlace>& places = tally.places[kind];
        places.push_back({pattern, row, channel});
        if (places.size() == CellTally::placesKept) full |= 1u << kind;
    }
    return full;
}

// Counts the cells of one row of a pattern in channels from channel to
// last, the first eight or those past them; moves offset past them. Only a
// finding whose places are still wanted takes a branch: the cells follow
// no pattern a branch predictor could learn. Each cell adds to one count
// of its channel, a row's cells from the last it added to: the processor
// need not wait for one to add the next. Past the eighth channel no note
// sounds, which leaves the loop fewer values to hold.
template <bool late>
void countRow(CellTally& tally, CellCounts& counts, const CellRules& rules, const ModuleImage& image,
              std::uint64_t& offsetIn, std::uint64_t end, int pattern, int row, int channel, int last) {
    // Locals, so that nothing the loop stores can make them reload.
    const std::uint8_t* const bytes = image.bytes;
    const std::uint8_t* const shows = rules.shows[late].data();
    const bool inside = end <= image.size;
    std::uint64_t offset = offsetIn;
    long keptFineTunes = 0, volumes = 0, playedLower = 0;
    unsigned placesWanted = counts.placesWanted, patternKinds = counts.patternKinds;
    std::uint32_t* const cells = counts.cells.data();
    for (; channel < last && offset < end; ++channel) {
        // Cells whose bytes all lie inside are read in place, the last few
        // of a pattern through a copy.
        const PatternCell cell = inside && end - offset >= xm::longestCell ? decodeCellBytes(bytes + offset, offset)
                                                                            : decodeCell(image, offset, end);
        const unsigned role = rules.roleIndex[cell.instrument], noteKind = rules.noteKind[cell.note];
        const unsigned reading = role + noteKind;
        ++cells[static_cast<std::size_t>(channel) * cellReadings + reading];
        unsigned found = shows[reading] & (toneInPlay - 1);
        if (!late) {
            // Masks, not tests: a branch on whether the note sounds, or on
            // E5x, would mispredict.
            const unsigned sounding = shows[reading] >> cellFindingCount;  // 1 or 0
            const unsigned fineTune = (cell.effectType << 4 | cell.effectParam >> 4) == fineTuneEffect;
            const unsigned column = fineTune != 0 ? cell.effectParam & 0x0Fu : noFineTune;
            const unsigned lower = rules.playedLower[cell.note * fineTuneColumns + column] & sounding;
            playedLower += static_cast<long>(lower);
            found |= lower << PlayedLower;
            counts.toneNotesUsed[cell.note & (0u - sounding)] = true;
            keptFineTunes += static_cast<long>(sounding & fineTune);
        }
        if ((found & placesWanted) != 0) placesWanted &= ~keepPlace(tally, found & placesWanted, pattern, row, channel);
        patternKinds |= found;
        counts.noteSeen[noteKind == 0 ? withoutNote : role == drumRole ? cell.note : otherInstrumentNotes + cell.instrument] =
            true;
        volumes += cell.volume != 0;
        counts.effects[cell.effectType] += (cell.effectType | cell.effectParam) != 0;
    }
    offsetIn = offset;
    counts.keptFineTunes += keptFineTunes;
    counts.volumes += volumes;
    counts.playedLower += playedLower;
    counts.placesWanted = placesWanted;
    counts.patternKinds = patternKinds;
}

}  // namespace

CellTally emptyTally() {
    CellTally tally;
    for (std::vector<CellPlace>& places : tally.places) places.reserve(CellTally::placesKept);
    return tally;
}

void tallyCells(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules) {
    const int channelCount = layout.header.channelCount;
    // The first row pass reads eight channels, whatever the count.
    const auto channels = static_cast<std::size_t>(std::max(channelCount, toneChannels));
    CellCounts counts;
    counts.cells.assign(channels * cellReadings, 0);
    tally.kindsOfPattern.assign(layout.patterns.size(), 0);
    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        const std::uint64_t end = location.dataEnd;
        std::uint64_t offset = location.dataOffset;
        const int pattern = static_cast<int>(p);
        counts.patternKinds = 0;
        // Past the end of the packed data the cells are empty: none is counted.
        for (int row = 0; row < location.rowCount && offset < end; ++row) {
            countRow<false>(tally, counts, rules, image, offset, end, pattern, row, 0, toneChannels);
            countRow<true>(tally, counts, rules, image, offset, end, pattern, row, toneChannels, channelCount);
        }
        tally.kindsOfPattern[p] = static_cast<std::uint8_t>(counts.patternKinds);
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
    for (std::size_t type = 0; type < counts.effects.size(); ++type)
        if (type != xm::setSpeedOrBpm) tally.droppedEffects[type] += counts.effects[type];
    tally.droppedEffects[xm::extendedCommand] -= counts.keptFineTunes;
    for (std::size_t note = 1; note < counts.toneNotesUsed.size(); ++note)
        tally.toneNotesUsed[note] = counts.toneNotesUsed[note];
}
