#include "module_song.h"

#include <cstdio>

#include "module_check.h"
#include "module_conversion.h"
#include "parallel_job.h"
#include "song_source_text.h"
#include "song_timing.h"
#include "tempo.h"

namespace {

// The checks alone, one after the other, on a module of fewer than eight
// channels: with no song, there is no engine's play time to hold the
// tracker's against.
void checkUnconverted(ModuleSource& source, const char* path, const EditionProfile& profile, ModuleSong& result) {
    const ModuleCheck check = checkModule(source, path, 1);
    if (check.error) return;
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
    const MessageSink messages = [&result](const ConversionMessage& message) {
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
    ConvertedSong converted;
    result.error = convertModule(source, path, profile, converted, messages, startChecks);
    result.converted = !result.error;
    waitForJob(counting);
    waitForJob(walking);
    if (result.error.kind == CheckKind::FewChannels)
        checkUnconverted(source, path, profile, result);
    if (!result.converted) return result;
    result.checked = true;
    result.song = std::move(converted.song);
    if (songSource != nullptr) writeSongSource(songSource, result.song);
    addTally(tally, walkersTally);
    keepFirstPlaces(tally, counted, layout, rules);
    tally.tempoChanges = std::move(converted.tempoChanges);

    const double engineSeconds = static_cast<double>(sectionUnits(result.song, 0)) / timeUnitsPerSecond;
    ModuleLint lint = lintModule({tally, imageOf(source), layout, profile, timing, engineSeconds});
    result.findings = std::move(lint.findings);
    result.trackerSeconds = lint.trackerSeconds;
    result.trackerPassEnds = lint.trackerPassEnds;
    return result;
}
