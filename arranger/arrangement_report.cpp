/*
 * Prints a finished arrangement as a plain text report, from the counts and places that the
 * arranging gathered; it changes nothing in them. printArrangement writes the heading and then
 * calls one printer for each section, in a fixed order, each opening with a blank line. The small
 * text helpers at the top turn places, large numbers, times and channels into the form a reader
 * sees. Many lines are built by several prints in a row, so the newline belongs to the last of
 * them, and most counts of zero leave their line out.
 */
#include "arrangement_report.h"

#include <cmath>

#include "drum_keys.h"
#include "edition_instruments.h"

namespace {


// Pattern and row are padded to two hex digits and the channel is counted from 1: pattern 10, row
// 31, channel 0 gives "pattern 0a row 1f channel 1".
std::string placeText(const Place& place) {
    char text[48];
    std::snprintf(text, sizeof text, "pattern %2.2x row %2.2x channel %d", static_cast<unsigned>(place.pattern),
                  static_cast<unsigned>(place.row), place.channel + 1);
    return text;
}

// ": PLACE, PLACE, ..." for a tally's first places.
std::string placesOf(const Tally& tally) {
    // An empty tally gives an empty string, so a caller can append the result to its sentence
    // without a test.
    std::string text;
    for (const Place& place : tally.places) text += (text.empty() ? ": " : ", ") + placeText(place);
    // A tally keeps its first four places but counts on, so six notes show four places and then
    // the dots.
    if (tally.count > static_cast<long>(tally.places.size())) text += ", ...";
    return text;
}

// 12345 as "12,345".
std::string grouped(long value) {
    // The sign is left off here and put back at the end, so that it never counts as a digit when
    // the commas are placed.
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping above 0 keeps 123 from getting a comma in
    // front.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return (value < 0 ? "-" : "") + digits;
}

// Minutes, seconds and thousandths; the minutes run on past 59, as there is no field for hours.
std::string duration(double seconds) {
    // Rounding to whole milliseconds comes before the split, so that a carry reaches every field:
    // 59.9996 seconds becomes 60000 and prints as 1:00.000, not as 60 seconds.
    const long millis = std::lround(seconds * 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%03ld", millis / 60000, millis / 1000 % 60, millis % 1000);
    return text;
}

// Channels are held from 0 and shown from 1, with spaces between: 0, 3 and 7 give "1 4 8".
std::string channelList(const std::vector<int>& channels) {
    std::string text;
    for (const int c : channels) text += (text.empty() ? "" : " ") + std::to_string(c + 1);
    return text;
}

// Writes one sound's line in pieces: its notes, its role, its move in pitch, then why it got that
// role. Each way out ends the line itself, so a new early return must print its newline too.
void printSound(std::FILE* out, const SoundChoice& sound, const Roles& roles) {
    std::fprintf(out, "  instrument %d, sample %d (%ld %s): ", sound.instrument, sound.sample + 1, sound.notes,
                 sound.notes == 1 ? "note" : "notes");
    // A missing sound has no sample to describe, so its line ends before the role and the
    // measurements are read.
    if (sound.missing) {
        std::fprintf(out, "not in the module, dropped\n");
        return;
    }
    const SampleCharacter& c = sound.character;
    // The drum number indexes both drum tables, so it is read only for a sound whose role is Drum,
    // where it has to be a valid drum.
    if (sound.role == Role::Tone)
        std::fprintf(out, "tone, instrument %d", roles.tone);
    else if (sound.role == Role::Drum)
        std::fprintf(out, "drum, instrument %d on %s: %s", roles.drum, xmNoteName(drumKeyNotes[sound.drum]).c_str(),
                     drumNames[sound.drum]);
    else
        std::fprintf(out, "silent, dropped");
    // A move of 0 is still shown when the pitch came from the loop or the sound, as "+0 semitones
    // (its loop's pitch)", so the reader learns where the pitch was taken from. A tone at its
    // named pitch with no move prints nothing here.
    if (sound.role == Role::Tone && (sound.semitones != 0 || sound.pitch.source != PitchSource::Named))
        std::fprintf(out, ", %+d semitones%s", sound.semitones,
                     sound.pitch.source == PitchSource::Loop    ? " (its loop's pitch)"
                     : sound.pitch.source == PitchSource::Sound ? " (its sound's pitch)"
                                                                : "");
    // The user's choice settled this role, so the reason and the measurements below would only
    // mislead.
    if (sound.given) {
        std::fprintf(out, " (as asked)\n");
        return;
    }
    if (!c.sounds) {
        std::fprintf(out, " (the sample holds no sound)\n");
        return;
    }
    // Any reason not named in this chain, RoleReason::Sound among them, reads as "by its sound"; a
    // new reason needs its own branch to be told apart.
    const char* why = sound.reason == RoleReason::Name          ? "by its name"
                      : sound.reason == RoleReason::ManyPitches ? "by its many pitches"
                      : sound.reason == RoleReason::OnePitch    ? "by its one pitch, unlooped"
                      : sound.reason == RoleReason::Looped      ? "by its loop"
                                                                : "by its sound";
    std::fprintf(out, " %s, %d %s;", why, sound.pitches, sound.pitches == 1 ? "pitch" : "pitches");
    // A periodic value equal to pitchedAbove already counts as pitched. The crossings are twice
    // the brightness, so 440 prints as 880. Only an unlooped sample has a length to show.
    if (c.looped)
        std::fprintf(out, " (looped, %s %.2f, %.0f crossings a second)\n", c.periodic >= pitchedAbove ? "pitched" : "noisy",
                     c.periodic, 2 * c.brightness);
    else
        std::fprintf(out, " (unlooped, %.2f s at its most played note, %s %.2f, %.0f crossings a second)\n", c.seconds,
                     c.periodic >= pitchedAbove ? "pitched" : "noisy", c.periodic, 2 * c.brightness);
}

// "  N WHAT: W WRITTEN; K KEPT, where splitting did not fit": what split
// rows wrote out, and what they could not or were not let.
void printSplitOutcome(std::FILE* out, const char* what, long written, const char* writtenAs, long kept,
                       const char* keptAs, bool splits) {
    // With 3 written and 2 kept the line reads "5 WHAT: 3 W; 2 K" and the reason. With none
    // written the kept part takes the colon instead of the semicolon, and with neither there is no
    // line.
    if (written + kept == 0) return;
    std::fprintf(out, "  %ld %s", written + kept, what);
    if (written > 0) std::fprintf(out, ": %ld %s", written, writtenAs);
    if (kept > 0)
        std::fprintf(out, "%s %ld %s%s", written > 0 ? ";" : ":", kept, keptAs,
                     splits ? ", where splitting did not fit" : " (--no-splits)");
    std::fprintf(out, "\n");
}

// Each instrument's role and the sound it was decided by.
void printInstruments(std::FILE* out, const Arrangement& a, const ReportContext& context) {
    // The roles hold the edition's tone and drum instrument numbers; they are looked up once and
    // shared by all the sounds' lines.
    const Roles roles = rolesOf(*context.edition);
    std::fprintf(out, "\ninstruments, by the samples their notes play:\n");
    for (const SoundChoice& sound : a.sounds) printSound(out, sound, roles);
    if (a.silentNotes.count > 0)
        std::fprintf(out, "  %ld notes of no sound dropped%s\n", a.silentNotes.count, placesOf(a.silentNotes).c_str());
}

// The channels kept, the notes in them, and how each note ends.
void printChannels(std::FILE* out, const Arrangement& a, const ReportContext& context) {
    std::fprintf(out, "\nchannels: %s play the tones as channels 1 to %zu", channelList(a.keptChannels).c_str(),
                 a.keptChannels.size());
    std::fprintf(out, "; drums in channel 9, the BPM in channel 10\n");
    for (const auto& [channel, notes] : a.droppedTones)
        std::fprintf(out, "  channel %d: its %ld tone %s dropped (not among the eight busiest; --channels chooses)\n",
                     channel + 1, notes, notes == 1 ? "note" : "notes");
    // The line stays open here, so that the dropped drums can join it before the newline below.
    std::fprintf(out, "  %ld tone notes, %ld drum notes", a.toneNotes, a.drumNotes);
    if (a.drumsDropped.count > 0)
        std::fprintf(out, "; %ld drums dropped where a row had another%s", a.drumsDropped.count,
                     placesOf(a.drumsDropped).c_str());
    std::fprintf(out, "\n");
    if (a.keyOffsAdded > 0)
        std::fprintf(out, "  %ld key offs where a drum or a silent note stops a tone\n", a.keyOffsAdded);
    if (a.sampleEnds > 0)
        std::fprintf(out, "  %ld key offs where a tracker's unlooped sample runs out or its volume envelope fades out\n",
                     a.sampleEnds);
    if (a.volumeEnds > 0)
        std::fprintf(out, "  %ld tone notes ended or left out where C00, a volume column of 0 or ECx silences them\n",
                     a.volumeEnds);
    if (a.repeatsRested > 0)
        std::fprintf(out, "  %ld repeated notes given a row's rest before them, to be heard again\n", a.repeatsRested);
    // The splits setting decides how the notes left as they were are explained: splitting did not
    // fit, or --no-splits turned it off.
    printSplitOutcome(out, "repeated notes right after their last", a.repeatsSplit,
                      "given a rest at the end of the row before, in split rows", a.repeatsHeld, "held on", context.splits);
    if (a.struckAgain > 0)
        std::fprintf(out, "  %ld held tones struck again where a pattern starts, which starts silent\n", a.struckAgain);
}

// The cuts where the speed changes, and the rows split for ornaments and repeats.
void printTempo(std::FILE* out, const Arrangement& a, const ReportContext& context) {
    std::fprintf(out, "\ntempo: ");
    if (a.cuts == 0)
        std::fprintf(out, "no speed changes inside a pattern");
    else
        std::fprintf(out, "%d %s cut where the speed changes, %d %s", a.patternsCut,
                     a.patternsCut == 1 ? "pattern" : "patterns", a.cuts, a.cuts == 1 ? "cut" : "cuts");
    // The first number counts positions of the original's order that were played, the second the
    // orders of the new module. Cuts can make the second larger, while shared patterns save data
    // without shortening the order.
    std::fprintf(out, "; %d order positions played become %zu, %d of them sharing a pattern\n", a.positionsBefore,
                 a.module.orders.size(), a.patternsShared);
    for (const FinerPattern& finer : a.finerPatterns)
        std::fprintf(out, "  pattern %2.2x keeps its speeds in rows of %d %s, %ld rows more, where cutting it did not fit\n",
                     static_cast<unsigned>(finer.pattern), finer.ticks, finer.ticks == 1 ? "tick" : "ticks", finer.rowsAdded);
    for (const MeanTempo& mean : a.meanTempos)
        std::fprintf(out, "  warning: pattern %2.2x plays at its mean speed, %d at BPM %d, to fit: %.3f s lost\n",
                     static_cast<unsigned>(mean.pattern), mean.speed, mean.bpm, mean.secondsLost);
    if (a.patternsSplit > 0)
        std::fprintf(out, "  %d %s split into rows of fewer ticks, for ornaments and repeated notes: %s bytes more song data\n",
                     a.patternsSplit, a.patternsSplit == 1 ? "pattern" : "patterns", grouped(a.splitBytes).c_str());
    printSplitOutcome(out, "arpeggios, retriggers and note delays", a.ornamentsWritten, "written out in split rows",
                      a.ornamentsKept, "kept as their base note", context.splits);
    // The arrangement carries only a flag that the walk was cut, so the limit is written again
    // here, as 1,048,576 rows; it has to change along with the walk's own.
    if (a.walkCut) std::fprintf(out, "  warning: the song was cut after %s rows\n", grouped(1L << 20).c_str());
}

// Where the tone notes play, and the octave moves that keep their lines.
void printPitch(std::FILE* out, const Arrangement& a) {
    std::fprintf(out, "\npitch: each tone note at the tracker's pitch (its sample's relative note, fine-tune, loop or sound); ");
    // Up and down moves are added, so this sentence appears only when no note at all was moved;
    // lines tried and left in place still count in the next one.
    if (a.movedUp.count + a.movedDown.count == 0) std::fprintf(out, "every one plays there\n");
    else std::fprintf(out, "lines moved by octaves to where the player plays them at their pitch\n");
    if (a.linesMovedWhole + a.linesByPhrase > 0)
        std::fprintf(out, "  %ld %s moved whole or kept, %ld moved phrase by phrase (%ld %s moved)\n", a.linesMovedWhole,
                     a.linesMovedWhole == 1 ? "channel's line" : "channels' lines", a.linesByPhrase, a.phrasesMoved,
                     a.phrasesMoved == 1 ? "phrase" : "phrases");
    if (a.movedUp.count > 0) std::fprintf(out, "  %ld notes up%s\n", a.movedUp.count, placesOf(a.movedUp).c_str());
    if (a.movedDown.count > 0) std::fprintf(out, "  %ld notes down%s\n", a.movedDown.count, placesOf(a.movedDown).c_str());
    // These notes are among those counted as moved above, not in addition to them.
    if (a.foldedAlone.count > 0)
        std::fprintf(out, "  %ld of them folded alone, where their phrase spans more than the player plays%s\n",
                     a.foldedAlone.count, placesOf(a.foldedAlone).c_str());
    std::fprintf(out, "  %s of %s melodic intervals changed\n", grouped(a.intervalsChanged).c_str(),
                 grouped(a.intervals).c_str());
    if (a.misreadAvoided > 0)
        std::fprintf(out, "  %ld of them edition B would write as 1 to 9, which the player reads as the end or a drum\n",
                     a.misreadAvoided);
}

// The song data's bytes against the room for them.
void printSongData(std::FILE* out, const Arrangement& a) {
    std::fprintf(out, "\nsong data: %s bytes; ", grouped(a.bytes).c_str());
    // Data that fills the limit exactly still fits, with 0 to spare. Each branch subtracts the
    // smaller number from the larger, so neither prints a negative count.
    if (a.bytes <= a.limit) {
        std::fprintf(out, "%s to spare of %s\n", grouped(a.limit - a.bytes).c_str(), grouped(a.limit).c_str());
    } else {
        std::fprintf(out, "%s over the %s it may take\n", grouped(a.bytes - a.limit).c_str(), grouped(a.limit).c_str());
        std::fprintf(out, "  warning: it does not fit; the patterns that cost most:");
        // The list is sorted with the greatest cost first, so its first three are the ones worth
        // shortening; it may hold fewer.
        for (std::size_t i = 0; i < a.costliest.size() && i < 3; ++i)
            std::fprintf(out, "%s %2.2x (%s bytes)", i == 0 ? "" : ",", static_cast<unsigned>(a.costliest[i].pattern),
                         grouped(a.costliest[i].bytes).c_str());
        // The limit is printed without commas here, unlike the numbers above, so that it can be
        // typed as the option's value.
        std::fprintf(out, "; --max-bytes %ld drops repeats of patterns where the order list allows\n", a.limit);
    }
    if (a.droppedRepeats > 0) std::fprintf(out, "  %d repeats of patterns dropped from the order list\n", a.droppedRepeats);
}

// The play time before and after, and the converter's word on the result.
void printPlayTime(std::FILE* out, const Arrangement& a, const ReportContext& context) {
    std::fprintf(out, "\nplay time: %s as a tracker plays it; the engine's ", duration(a.trackerSeconds).c_str());
    // The time before is read only if the original module could be converted; otherwise the line
    // says why there is none.
    if (context.convertedBefore) std::fprintf(out, "%s before, ", duration(context.before.seconds).c_str());
    else std::fprintf(out, "none before (the converter needs eight channels), ");
    std::fprintf(out, "%s after\n", duration(context.after.seconds).c_str());
    std::fprintf(out, "xm2korvel, edition %s, on the arranged module: %ld %s, %ld notes of an instrument it neither plays "
                      "nor drums, %ld misread rows\n",
                 context.edition->name, context.after.warnings, context.after.warnings == 1 ? "warning" : "warnings",
                 context.after.ignoredNotes, context.after.misreadRows);
}

}  // namespace

// The edition in the context must be set, since it is read here and in the sections without a
// test.
void printArrangement(std::FILE* out, const Arrangement& a, const ReportContext& context) {
    std::fprintf(out, "%s arranged for edition %s into %s\n", context.input.c_str(), context.edition->name,
                 context.output.c_str());
    std::fprintf(out, "places below: pattern and row in hex, channel from 1, as trackers show them\n");
    printInstruments(out, a, context);
    printChannels(out, a, context);
    printTempo(out, a, context);
    printPitch(out, a);
    printSongData(out, a);
    printPlayTime(out, a, context);
}
