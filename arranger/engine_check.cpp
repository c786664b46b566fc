#include "engine_check.h"

#include <map>
#include <vector>

#include "cell_tally.h"
#include "module_conversion.h"
#include "note_table.h"

namespace {

// A row lasts its tempo word less 256 row steps of 11/140000 s, at least
// 20 of them; a pattern without rows plays one.
constexpr double rowStepSeconds = 11.0 / 140000.0;
constexpr std::int32_t shortestRow = 20;

}  // namespace

EngineCheck checkWithEngine(const ModuleImage& image, const EditionProfile& edition) {
    EngineCheck check;
    std::vector<int> order;
    std::map<int, double> patternSeconds;
    SongReceiver receiver;
    receiver.orderEntry = [&](int, int pattern, bool) { order.push_back(pattern); };
    receiver.pattern = [&](int pattern, const TempoChange&, std::int32_t word, const SongSourceRow* rows, std::size_t count) {
        const std::int32_t steps = (word & 0xFFFF) - 256 < shortestRow ? shortestRow : (word & 0xFFFF) - 256;
        patternSeconds[pattern] = static_cast<double>(count > 0 ? count : 1) * steps * rowStepSeconds;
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
    for (const int pattern : order)
        if (patternSeconds.count(pattern) != 0) check.seconds += patternSeconds[pattern];
    check.ignoredNotes = tally.counts[IgnoredInstrument];
    check.drumsOffKeys = tally.counts[DrumOffKeys];
    return check;
}
