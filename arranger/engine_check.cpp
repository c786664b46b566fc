/*
 * Converts a module in memory and fills an EngineCheck from three sources: the converter's
 * messages, a cell tally taken in the callback for the checked module, and the converted song.
 */
#include "engine_check.h"

#include "cell_tally.h"
#include "misread_rows.h"
#include "module_conversion.h"
#include "note_table.h"
#include "song_timing.h"

EngineCheck checkWithEngine(const ModuleImage& image, const EditionProfile& edition) {
    EngineCheck check;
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
    ConvertedSong converted;
    check.converted = !convertModule(source, "", edition, converted, messages, count);
    // Where conversion fails, the time and misread rows stay 0, while the warnings and tallies
    // gathered up to then are still returned.
    if (check.converted) {
        check.seconds = static_cast<double>(sectionUnits(converted.song, 0)) / timeUnitsPerSecond;
        check.misreadRows = static_cast<long>(misreadRows(converted.song).size());
    }
    check.ignoredNotes = tally.counts[IgnoredInstrument];
    check.drumsOffKeys = tally.counts[DrumOffKeys];
    return check;
}
