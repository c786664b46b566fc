/*
 * Runs a conversion in memory only to measure it, gathering play time, warnings, misread rows and
 * tallied cells through callbacks. convertModule drives them all, and the seconds are added up
 * after it returns, when both the order and each pattern's length are known. A failed conversion
 * is not an early exit: converted is false and the other fields hold what had arrived.
 */
#include "engine_check.h"

#include <map>
#include <vector>

#include "cell_tally.h"
#include "module_conversion.h"
#include "note_table.h"
#include "song_timing.h"

EngineCheck checkWithEngine(const ModuleImage& image, const EditionProfile& edition) {
    EngineCheck check;
    std::vector<int> order;
    std::map<int, double> patternSeconds;
    SongReceiver receiver;
    receiver.orderEntry = [&](int, int pattern, bool) { order.push_back(pattern); };
    // Seconds are rows times the units of a row, from the word's low 16 bits, over the units in a
    // second.
    receiver.pattern = [&](int pattern, const TempoChange&, std::int32_t word, const SongSourceRow* rows, std::size_t count) {
        // As the player plays it: a pattern without rows plays one.
        patternSeconds[pattern] = static_cast<double>(count > 0 ? count : 1) *
                                  static_cast<double>(rowUnits(static_cast<std::uint16_t>(word & 0xFFFF))) /
                                  static_cast<double>(timeUnitsPerSecond);
        // Counted as a pattern arrives, not for each time the order list plays it. Rows with a
        // drum are passed over, as only a row without one must start with a note.
        for (std::size_t r = 0; r < count; ++r)
            check.misreadRows += rows[r].drum == 0 && rowStartOf(edition, rows[r].values[0]) != RowStart::Note;
    };
    ModuleSource source;
    source.bytes.assign(image.bytes, image.bytes + image.size);
    const MessageSink messages = [&check](const ConversionMessage& message) {
        check.warnings += message.kind == MessageKind::Warning;
    };
    // The checks' counts, of the cells of the module that passed its checks.
    CellTally tally = emptyTally();
    const CheckedModule count = [&](const ModuleImage& checked, const ModuleLayout& layout) {
        tallyCells(tally, checked, layout, cellRulesOf(edition, buildNoteValueTable()));
    };
    check.converted = convertModule(source, "", edition, nullptr, messages, &receiver, count);
    // A pattern played three times adds its seconds three times; one that was never received adds
    // nothing.
    for (const int pattern : order)
        if (patternSeconds.count(pattern) != 0) check.seconds += patternSeconds[pattern];
    check.ignoredNotes = tally.counts[IgnoredInstrument];
    check.drumsOffKeys = tally.counts[DrumOffKeys];
    return check;
}
