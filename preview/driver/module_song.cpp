#include "module_song.h"

#include <cstdio>

#include "converter_messages.h"
#include "module_check.h"
#include "module_conversion.h"
#include "pattern_label.h"
#include "parallel_job.h"
#include "song_timing.h"
#include "tempo.h"

namespace {

// The checks alone, one after the other, on a module of fewer than eight
// channels: with no song, there is no engine's play time to hold the
// tracker's against.
void checkUnconverted(ModuleSource& source, const char* path, const EditionProfile& profile, ModuleSong& result) {
    const ModuleCheck check = checkModule(source, path, 1);
    if (!check.error.empty()) return;
    const ModuleImage image = imageOf(source);
    const CellRules rules = cellRulesOf(profile, buildNoteValueTable());
    CellTally tally = emptyTally();
    PatternShare patterns;
    tallySharedPatterns(tally, image, check.layout, rules, patterns);
    keepFirstPlaces(tally, image, check.layout, rules);
    tally.tempoChanges = tempoChangesOf(image, check.layout);
    const TrackerTiming timing = timeAsTracker(image, check.layout, CellTally::placesKept);
    ModuleLint lint = lintModule({tally, image, check.layout, profile, timing, -1});
    result.checked = true;
    result.findings = std::move(lint.findings);
    result.trackerSeconds = lint.trackerSeconds;
    result.trackerPassEnds = lint.trackerPassEnds;
}

}  // namespace


ModuleSong songFromModule(ModuleSource& source, const char* path, const EditionProfile& profile,
                          std::FILE* songSource) {
    ModuleSong result;
    Song& song = result.song;
    song.edition = &profile;
    song.loopPosition = 0;
    // Order positions name pattern numbers; the patterns arrive in number
    // order, so a pattern's number is its index.
    std::vector<int> orderNumbers;
    SongReceiver receiver;
    receiver.orderEntry = [&](int position, int pattern, bool loopStart) {
        orderNumbers.push_back(pattern);
        if (loopStart) song.loopPosition = static_cast<std::size_t>(position);
    };
    std::vector<TempoChange> tempoChanges;
    receiver.pattern = [&](int pattern, const TempoChange& change, std::int32_t tempoWord, const SongSourceRow* rows,
                           std::size_t count) {
        tempoChanges.push_back(change);
        // A word past 16 bits is written as it is, which pasmo refuses; the
        // song plays its low 16 bits.
        if (tempoWord < 0 || tempoWord > 0xFFFF) song.wideTempoWords.push_back({song.patterns.size(), tempoWord});
        SongPattern& added =
            song.patterns.emplace_back(SongPattern{patternLabel(static_cast<std::uint16_t>(pattern)),
                                                   static_cast<std::uint16_t>(tempoWord), {}});
        added.rows.reserve(count);
        for (std::size_t r = 0; r < count; ++r) {
            SongRow row{rows[r].drum != 0, rows[r].drum, {}};
            for (int c = 0; c < toneChannels; ++c) row.values[static_cast<std::size_t>(c)] = rows[r].values[c];
            added.rows.push_back(row);
        }
    };
    const MessageSink messages = [&result](const ConversionMessage& message) {
        if (message.kind == MessageKind::Error) {
            result.error = message;
            return;
        }
        if (result.messages.size() < messagesKept) result.messages.push_back(message);
        ++result.messageCount;
    };
    // The module checks count the cells, and walk the module as a tracker
    // plays it, on two threads of their own while the conversion decodes
    // the cells; all three only read the module's bytes. The walk is the
    // shorter, and its thread then counts the patterns not yet taken.
    CellTally tally = emptyTally(), walkersTally = emptyTally();
    PatternShare patterns;
    TrackerTiming timing;
    ModuleImage counted{};
    ModuleLayout layout;
    CellRules rules{};
    ParallelJob counting, walking;
    const CheckedModule startChecks = [&](const ModuleImage& image, const ModuleLayout& checked) {
        counted = image;
        layout = checked;
        rules = cellRulesOf(profile, buildNoteValueTable());
        counting.work = [&tally, image, &layout, &rules, &patterns] {
            tallySharedPatterns(tally, image, layout, rules, patterns);
        };
        walking.work = [&timing, &walkersTally, image, &layout, &rules, &patterns] {
            timing = timeAsTracker(image, layout, CellTally::placesKept);
            tallySharedPatterns(walkersTally, image, layout, rules, patterns);
        };
        startJob(counting);
        startJob(walking);
    };
    result.converted = convertModule(source, path, profile, songSource, messages, &receiver, startChecks);
    waitForJob(counting);
    waitForJob(walking);
    if (!result.converted && result.error.line == converterMessage::fewChannels)
        checkUnconverted(source, path, profile, result);
    if (!result.converted) return result;
    result.checked = true;
    addTally(tally, walkersTally);
    keepFirstPlaces(tally, counted, layout, rules);
    tally.tempoChanges = std::move(tempoChanges);

    for (std::size_t position = 0; position < orderNumbers.size(); ++position) {
        const int number = orderNumbers[position];
        if (number < static_cast<int>(song.patterns.size())) {
            song.order.push_back(static_cast<std::uint32_t>(number));
            continue;
        }
        // Each missing pattern's label once, in the order first named.
        const std::string label = patternLabel(static_cast<std::uint16_t>(number));
        std::size_t index = 0;
        while (index < song.undefinedLabels.size() && song.undefinedLabels[index] != label) ++index;
        if (index == song.undefinedLabels.size()) song.undefinedLabels.push_back(label);
        song.missingEntries.push_back({position, index});
        song.order.push_back(noPattern);
    }
    const double engineSeconds = static_cast<double>(sectionUnits(song, 0)) / timeUnitsPerSecond;
    ModuleLint lint = lintModule({tally, imageOf(source), layout, profile, timing, engineSeconds});
    result.findings = std::move(lint.findings);
    result.trackerSeconds = lint.trackerSeconds;
    result.trackerPassEnds = lint.trackerPassEnds;
    return result;
}
