#include "cell_tally.h"

namespace {

// A cell's effect type and the high nibble of its parameter for E5x.
constexpr unsigned fineTuneEffect = xm::extendedCommand << 4 | xm::fineTune;

// The counts while the cells pass, added into the tally at the end: plain
// histograms, which a cell adds one to without a test.
struct CellCounts {
    std::array<long, 2 * toneInPlay> cells{};  // by the kinds a cell shows, + toneInPlay for one with a volume
    std::array<long, 256> effects{};           // by effect type, every cell with an effect
    std::array<bool, xm::highestNote + 1> toneNotesUsed{};  // and 0, for every other cell
    long keptFineTunes = 0;                    // fine-tunes of sounding tone notes, which the conversion reads
    unsigned placesWanted = (1u << cellFindingCount) - 1;  // one bit per kind whose places are not all kept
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
// last, whose kinds shows gives; moves offset past them. Only a finding
// whose places are still wanted takes a branch: the cells follow no
// pattern a branch predictor could learn.
void countRow(CellTally& tally, CellCounts& counts, const CellRules& rules, const std::uint8_t* shows,
              const ModuleImage& image, std::uint64_t& offset, std::uint64_t end, int pattern, int row, int channel,
              int last) {
    // Locals, so that nothing the loop stores can make them reload.
    const std::uint8_t* const bytes = image.bytes;
    const bool inside = end <= image.size;
    long keptFineTunes = 0;
    unsigned placesWanted = counts.placesWanted;
    for (; channel < last && offset < end; ++channel) {
        // Cells whose bytes all lie inside are read in place, the last few
        // of a pattern through a copy.
        const PatternCell cell = inside && end - offset >= xm::longestCell ? decodeCellBytes(bytes + offset, offset)
                                                                            : decodeCell(image, offset, end);
        const unsigned kinds = shows[rules.roleIndex[cell.instrument] + rules.noteKind[cell.note]];
        const unsigned found = kinds & (toneInPlay - 1);
        ++counts.cells[found | (cell.volume != 0 ? toneInPlay : 0)];
        if ((found & placesWanted) != 0) placesWanted &= ~keepPlace(tally, found & placesWanted, pattern, row, channel);
        // Masks, not tests: a branch on whether the note sounds, or on E5x,
        // would mispredict.
        const unsigned sounding = kinds >> cellFindingCount;  // 1 or 0
        counts.toneNotesUsed[cell.note & (0u - sounding)] = true;
        counts.effects[cell.effectType] += (cell.effectType | cell.effectParam) != 0;
        const unsigned fineTune = (cell.effectType << 4 | cell.effectParam >> 4) == fineTuneEffect;
        keptFineTunes += static_cast<long>(sounding & fineTune);
    }
    counts.keptFineTunes += keptFineTunes;
    counts.placesWanted = placesWanted;
}

}  // namespace

CellTally emptyTally() {
    CellTally tally;
    for (std::vector<CellPlace>& places : tally.places) places.reserve(CellTally::placesKept);
    return tally;
}

void tallyCells(CellTally& tally, const ModuleImage& image, const ModuleLayout& layout, const CellRules& rules) {
    const int channelCount = layout.header.channelCount;
    CellCounts counts;
    for (std::size_t p = 0; p < layout.patterns.size(); ++p) {
        const PatternLocation& location = layout.patterns[p];
        const std::uint64_t end = location.dataEnd;
        std::uint64_t offset = location.dataOffset;
        const int pattern = static_cast<int>(p);
        // Past the end of the packed data the cells are empty: none is counted.
        for (int row = 0; row < location.rowCount && offset < end; ++row) {
            countRow(tally, counts, rules, rules.shows[0].data(), image, offset, end, pattern, row, 0, toneChannels);
            countRow(tally, counts, rules, rules.shows[1].data(), image, offset, end, pattern, row, toneChannels,
                     channelCount);
        }
    }
    // The conversion reads every tempo effect and the fine-tunes of sounding
    // tone notes; it drops every other effect.
    for (std::size_t bucket = 0; bucket < counts.cells.size(); ++bucket) {
        for (std::size_t kind = 0; kind < cellFindingCount; ++kind)
            if ((bucket >> kind) & 1u) tally.counts[kind] += counts.cells[bucket];
        if (bucket & toneInPlay) tally.volumeEntries += counts.cells[bucket];
    }
    for (std::size_t type = 0; type < counts.effects.size(); ++type)
        if (type != xm::setSpeedOrBpm) tally.droppedEffects[type] += counts.effects[type];
    tally.droppedEffects[xm::extendedCommand] -= counts.keptFineTunes;
    for (std::size_t note = 1; note < counts.toneNotesUsed.size(); ++note)
        tally.toneNotesUsed[note] = counts.toneNotesUsed[note];
}
