/*
 * Prints what was found while a module was converted: first the warnings with their places, then
 * the play time as a tracker has it, then each check's finding with its advice. It only formats
 * what the ModuleSong already holds, and shares the wording of places and counts with the song
 * report.
 */
#include "module_report.h"

#include <cmath>
#include <string>

#include "song_timing.h"

#include "song_report.h"
#include "tracker_timing.h"

void printModuleReport(std::FILE* out, const ModuleSong& converted) {
    if (converted.messageCount > 0) {
        std::fprintf(out, "\nxm2korvel, edition %s, says: %ld %s\n", converted.song.edition->name,
                     converted.messageCount, converted.messageCount == 1 ? "warning" : "warnings");
        for (const ConversionMessage& message : converted.messages) {
            std::string place;
            // The most telling place wins: an order position, else a row in a pattern, else a
            // pattern alone, and none when all are negative. Position 3 gives "position 03";
            // pattern 12, row 31, channel 2 gives "pattern 0c row 1f channel 3".
            if (message.position >= 0) {
                char text[32];
                std::snprintf(text, sizeof text, "position %2.2x", static_cast<unsigned>(message.position));
                place = text;
            } else if (message.row >= 0) {
                char pattern[16];
                std::snprintf(pattern, sizeof pattern, "%2.2x", static_cast<unsigned>(message.pattern));
                place = trackerPlace(pattern, message.row, message.channel);
            } else if (message.pattern >= 0) {
                char text[32];
                std::snprintf(text, sizeof text, "pattern %2.2x", static_cast<unsigned>(message.pattern));
                place = text;
            }
            std::fprintf(out, "    %s%s%s\n", message.what.c_str(), place.empty() ? "" : ": ", place.c_str());
        }
        // The count covers every warning, the list only those kept: 25 counted and 20 kept end
        // with "... and 5 more".
        const long unlisted = converted.messageCount - static_cast<long>(converted.messages.size());
        if (unlisted > 0) std::fprintf(out, "    ... and %ld more\n", unlisted);
    }
    // A pass cut at the walk's limit lasts longer than the rows walked, or for ever.
    std::fprintf(out, "\nplay time as a tracker plays the module: %s%s\n", converted.trackerPassEnds ? "" : "more than ",
                 formatDuration(std::llround(converted.trackerSeconds * timeUnitsPerSecond)).c_str());
    if (!converted.trackerPassEnds)
        std::fprintf(out, "  its loops and jumps play on past %s, where the walk stopped\n",
                     counted(timedRowLimit, "row").c_str());
    std::fprintf(out, "\nmodule checks:%s\n", converted.findings.empty() ? " nothing to report" : "");
    for (const LintFinding& finding : converted.findings) {
        // A finding's own text, where it has one, takes the place of its count.
        if (finding.shown.empty()) std::fprintf(out, "  %s: %ld\n", finding.kind.c_str(), finding.count);
        else std::fprintf(out, "  %s: %s\n", finding.kind.c_str(), finding.shown.c_str());
        printPlaces(out, finding.places, finding.unlisted);
        std::fprintf(out, "    what to do: %s\n", finding.fix.c_str());
    }
}
