#include "arrangement.h"

#include "edition_instruments.h"
#include "module_instruments.h"
#include "octave_moves.h"
#include "pattern_cuts.h"
#include "played_rows.h"
#include "row_splits.h"
#include "song_data_bytes.h"
#include "tone_channels.h"

namespace {

// The options' instruments and channels, each one the module has.
ArrangeRefusal checkAsked(const ModuleHeader& header, const std::vector<ModuleInstrument>& instruments,
                          const ArrangeOptions& options) {
    const long count = static_cast<long>(instruments.size());
    if (header.channelCount > largestChannelCount)
        return refusalOf(RefusalKind::ManyChannels, header.channelCount, largestChannelCount);
    for (const int instrument : options.tone)
        if (instrument > count) return refusalOf(RefusalKind::NoSuchInstrument, instrument, count, 0, "--tone");
    for (const auto& [instrument, drum] : options.drums)
        if (instrument > count) return refusalOf(RefusalKind::NoSuchInstrument, instrument, count, 0, "--drum");
    for (const int channel : options.channels)
        if (channel >= header.channelCount) return refusalOf(RefusalKind::NoSuchChannel, channel + 1, header.channelCount);
    return {};
}

ArrangeRefusal longOrder(std::size_t rowCount) {
    return refusalOf(RefusalKind::LongOrder, static_cast<long>((rowCount + longestPattern - 1) / longestPattern), orderSlots);
}

}  // namespace

ArrangeRefusal arrangeModule(const ModuleImage& image, const ModuleLayout& layout, const ArrangeOptions& options,
                             Arrangement& result) {
    const std::vector<ModuleInstrument> instruments = readInstruments(image, layout);
    if (ArrangeRefusal asked = checkAsked(layout.header, instruments, options)) return asked;
    const TrackerWalk walk = walkAsTracker(image, layout);
    result.walkCut = !walk.complete;
    result.trackerSeconds = trackerSeconds(walk);
    // A pass longer than an order list holds (loops can make one) is
    // refused before the work of fitting it, and a pass cut at the walk's
    // limit by what was walked.
    if (!walk.complete)
        return refusalOf(RefusalKind::EndlessLoops, static_cast<long>(walk.rows.size()), static_cast<long>(mostRows));
    if (walk.rows.size() > mostRows) return longOrder(walk.rows.size());

    PatternCells cells(image, layout);
    const SoundTable sounds = chooseSounds(instruments, walk, cells, options, result.sounds);
    chooseToneChannels(sounds, walk, cells, options.channels, result);
    const Roles roles = rolesOf(*options.edition);
    PlayedRows played = remakePlayedRows(walk, cells, sounds, roles, result);
    if (played.rows.size() > mostRows) return longOrder(played.rows.size());
    const PlayableNotes playable = playableNotes(*options.edition);
    placeOctaves(played.strikes, playable, played.rows, result);
    restBeforeRepeats(played.rows, result);

    // The tempo as the module has it; at its mean where the song would not
    // fit in memory or in the order list, the patterns with the most cuts first.
    std::vector<bool> atMean(layout.patterns.size() + 1, false);
    TempoCache tempoCache;
    result.limit = options.maxBytes > 0 ? options.maxBytes : options.room;
    Fitting fitting{walk, roles, result.limit, tempoCache};
    SongPlan plan = planOf(std::move(played.rows), atMean, fitting);
    result.positionsBefore = static_cast<int>(positionsPlayedOf(walk).size());
    fitByMeans(atMean, plan, fitting, result);
    if (static_cast<int>(plan.out.order.size()) > orderSlots)
        return refusalOf(RefusalKind::LongOrder, static_cast<long>(plan.out.order.size()), orderSlots);
    splitPatterns(atMean, plan, fitting, playable, options.splits, result);
    result.meanTempos = meanTemposOf(atMean, plan, walk);

    // Still too long for what --max-bytes asks: repeats of patterns are
    // dropped; a limit asked for and not met fails, rather than leave a
    // song too large.
    if (options.maxBytes > 0 && assembledBytes(plan.out) > options.maxBytes) {
        dropRepeats(image, layout.header.songLength, walk, roles, options.maxBytes, plan, result);
        const long bytes = assembledBytes(plan.out);
        if (bytes > options.maxBytes) return refusalOf(RefusalKind::MaxBytesUnmet, options.maxBytes, bytes, bytes - options.maxBytes);
    }
    finishModule(image, *options.edition, std::move(plan.out), result);
    return {};
}
