/*
 * Counts the tone notes of each module channel along the walk, then picks the channels to keep. A
 * channel's index in the kept list is its lane, so the list's order matters to whoever calls
 * laneOfChannel.
 */
#include "tone_channels.h"

#include <algorithm>

namespace {

// The tone notes each channel plays.
std::vector<long> toneNotesOfChannels(const SoundTable& sounds, const TrackerWalk& walk, PatternCells& cells) {
    const auto channels = static_cast<std::size_t>(cells.layout.header.channelCount);
    std::vector<long> toneNotesOf(channels, 0);
    std::vector<int> last(channels, 0);
    for (const TrackerRow& row : walk.rows) {
        const PatternCell* cell = cells.row(row.pattern, row.row);
        for (std::size_t c = 0; cell != nullptr && c < channels; ++c) {
            // soundAt updates the channel's last instrument for a note; the else branch does so
            // for a cell that names an instrument without a note, so that a later note without one
            // finds it.
            if (isNote(cell[c].note) && soundAt(sounds, last, c, cell[c]).role == Role::Tone) ++toneNotesOf[c];
            else if (cell[c].instrument != 0) last[c] = cell[c].instrument;
        }
    }
    return toneNotesOf;
}

}  // namespace

int laneOfChannel(const std::vector<int>& kept, int channel) {
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] == channel) return static_cast<int>(i);
    return -1;
}

void chooseToneChannels(const SoundTable& sounds, const TrackerWalk& walk, PatternCells& cells,
                        const std::vector<int>& asked, Arrangement& result) {
    const std::vector<long> toneNotesOf = toneNotesOfChannels(sounds, walk, cells);
    const std::size_t channels = toneNotesOf.size();
    std::vector<int> kept = asked;
    if (kept.empty()) {
        std::vector<int> byNotes;
        for (std::size_t c = 0; c < channels; ++c)
            if (toneNotesOf[c] > 0) byNotes.push_back(static_cast<int>(c));
        // Channels with equal counts stay in channel order, so the lower one survives the cut.
        std::stable_sort(byNotes.begin(), byNotes.end(), [&](int a, int b) {
            return toneNotesOf[static_cast<std::size_t>(a)] > toneNotesOf[static_cast<std::size_t>(b)];
        });
        if (byNotes.size() > static_cast<std::size_t>(toneChannels)) byNotes.resize(toneChannels);
        // Back to channel order after the cut: counts of 40, 0, 90 sort as channels 2, 0 and are
        // kept as 0, 2.
        std::sort(byNotes.begin(), byNotes.end());
        kept = byNotes;
    }
    result.keptChannels = kept;
    // Runs for channels asked for as well, so a tone channel left out of the request is reported
    // with its note count.
    for (std::size_t c = 0; c < channels; ++c)
        if (toneNotesOf[c] > 0 && laneOfChannel(kept, static_cast<int>(c)) < 0)
            result.droppedTones.push_back({static_cast<int>(c), toneNotesOf[c]});
}
