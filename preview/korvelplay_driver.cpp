#include "korvelplay_driver.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "error_line.h"
#include "korvelplay_messages.h"
#include "listen_loop.h"
#include "listening.h"
#include "live_playback.h"
#include "opened_song.h"
#include "output_plan.h"
#include "output_replacement.h"
#include "output_writing.h"
#include "page_opener.h"
#include "piano_roll.h"
#include "playing_tape.h"
#include "shown_text.h"
#include "song_report.h"
#include "standard_stream_names.h"
#include "tape_job.h"

namespace {

constexpr const char* version = "korvelplay 0.1 (Korvel Tools)";

// The command line as parsed. An empty string stands for an option that was not given, and the
// code below tests for that rather than keeping a flag beside it.
struct Options {
    std::string song;
    std::string edition;  // "a", "b" or empty
    std::string output;
    bool noAudio = false;
    std::string roll;
    // Counts passes, not repeats: 1 plays the order list once, and 3 plays it once and then the
    // loop section twice more.
    int loops = 1;
    int rate = 44100;
    std::string tape;
    std::string origin;  // as given: decimal, or hex as 0x8000, $8000 or #8000
    std::string solo, mute;  // lists of parts: "1,3", "drums"
    std::string from;        // an order position in hex
    bool play = false;
    bool watch = false;
    bool page = false;
};

// Where a run prints and what it has made so far.
struct Run {
    // Held by reference, so a Run must not outlive the context it was made with.
    const RunContext& context;
    std::FILE* errors;

    // Prints one of korvelplay's messages; gives status.
    int fail(int status, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        va_list values;
        va_start(values, format);
        printKorvelplayError(errors, format, values);
        va_end(values);
        return status;
    }
};

// The listening of --solo, --mute and --from, whose lists the command
// line has checked; false for a position the song has not.
bool listeningOf(const Options& options, const Song& song, Listening& listening) {
    unsigned parts = 0;
    if (!options.solo.empty() && parsePartList(options.solo, parts)) listening.silenced = everyPart & ~parts;
    if (!options.mute.empty() && parsePartList(options.mute, parts)) listening.silenced |= parts;
    // The command line took only 1 to 4 hex digits.
    std::from_chars(options.from.data(), options.from.data() + options.from.size(), listening.from, 16);
    return listening.from < song.order.size() || (options.from.empty() && song.order.empty());
}

// Opens the song as options name it. Gives 0, or the status of the error
// it printed.
int readSong(const Options& options, const Run& run, OpenedSong& opened) {
    const std::string shownSong = shownText(streamName(options.song, false), 200);
    errno = 0;
    std::FILE* in = run.context.openInput(options.song.c_str());
    if (in == nullptr) return run.fail(1, korvelplayMessage::cantRead, shownSong.c_str(), failureReason(ENOENT));
    const EditionProfile* asked = options.edition.empty() ? nullptr : options.edition == "a" ? &editionA : &editionB;
    opened = openSong(in, shownSong, asked);
    std::fclose(in);
    if (opened.status == 0) return 0;
    // What could be checked of a song refused (a module of fewer than eight
    // channels) comes before the refusal.
    std::fputs(opened.report.c_str(), run.context.console);
    return run.fail(opened.status, "%s", opened.error.c_str());
}

void addOptions(CLI::App& app, Options& options) {
    app.add_option("SONG", options.song, "a song source that xm2korvel wrote, or an XM module")->required();
    app.add_option("--edition", options.edition, "a or b: the edition to convert an XM module with (required for one)")
        ->check(CLI::IsMember({"a", "b"}));
    app.add_option("-o", options.output, "the audio file (default: SONG with .wav for its extension); .flac for FLAC");
    app.add_flag("--no-audio", options.noAudio, "only the report");
    app.add_option("--roll", options.roll, "also draw the piano roll into this SVG file");
    app.add_option("--loops", options.loops, "play the order list once, then the loop section N - 1 more times")
        ->check(CLI::Range(1, 1000));
    app.add_option("--rate", options.rate, "samples per second, 8000 to 192000")->check(CLI::Range(8000, 192000));
    CLI::Option* tap = app.add_option(
        "--tap", options.tape, "also write a tape that plays the song on a 48K Spectrum: a loader and the player");
    CLI::Option* org =
        app.add_option("--org", options.origin,
                       "the address the tape's player and song load at, 32768 to 65535, decimal or hex as 0x8000, $8000 "
                       "or #8000 (default 32768)")
            ->check(CLI::Validator(
                [](std::string& text) {
                    const std::optional<std::int32_t> origin = parseStartValue(text.c_str(), highestAddress);
                    return origin && *origin >= lowestPlayerOrigin
                               ? std::string()
                               : "give an address from 32768 to 65535, decimal or hex as 0x8000, $8000 or #8000";
                },
                "ADDR"));
    const CLI::Validator partList(
        [](std::string& text) {
            unsigned parts = 0;
            return parsePartList(text, parts) ? std::string() : "name channels 1 to 8 and drums, such as 1,3 or drums";
        },
        "LIST");
    app.add_option("--solo", options.solo, "hear only these channels, 1 to 8 and drums, such as 1,3")->check(partList);
    app.add_option("--mute", options.mute, "silence these channels, 1 to 8 and drums, such as 2,drums")->check(partList);
    app.add_option("--from", options.from, "start at this order position, in hex as the report shows it")
        ->check(CLI::Validator(
            [](std::string& text) {
                return !text.empty() && text.size() <= 4 &&
                               text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
                           ? std::string()
                           : "give an order position in hex, such as 0a";
            },
            "POS"));
    app.add_flag("--play", options.play, "play the song through the sound server; the audio file only with -o");
    app.add_flag("--watch", options.watch, "keep running: read the song again whenever its file changes");
    app.add_flag("--page", options.page, "alone: open the web page, which does all this in the browser");
    org->needs(tap);
    app.set_version_flag("--version", version);
}

// Reads the command line into options; gives -1 to run, or the status to
// end with once the help, the version or an error is printed.
int parseOptions(int argc, const char* const* argv, Options& options, std::FILE* console, std::FILE* errors) {
    CLI::App app{"Hear, see and check a Korvel song before it goes near an assembler.", "korvelplay"};
    addOptions(app, options);
    // --page stands alone, as --help and --version do.
    if (argc == 2 && std::strcmp(argv[1], "--page") == 0) {
        options.page = true;
        return -1;
    }
    std::string refusal;
    const CommandLine parsed = parseCommandLine(app, argc, argv, console, version, refusal);
    if (parsed == CommandLine::Answered) return 0;
    if (parsed == CommandLine::Refused)
        return korvelplayFail(errors, 2, korvelplayMessage::badCommandLine, shownText(refusal, 200).c_str());
    if (options.page) return korvelplayFail(errors, 2, korvelplayMessage::badCommandLine, "--page takes nothing else");
    // A song read from standard input has no file to watch or to name the
    // audio after.
    if (namesStandardStream(options.song) && options.watch)
        return korvelplayFail(errors, 2, korvelplayMessage::badCommandLine, "--watch needs a file, not standard input");
    if (namesStandardStream(options.song) && options.output.empty() && !options.noAudio && !options.play)
        return korvelplayFail(errors, 2, korvelplayMessage::badCommandLine,
                              "-o names the audio file when the song comes from standard input, or give --no-audio");
    return -1;
}

// A long roll is drawn in pages, each a file of its own, all written
// together: one that needs more than can be is refused before any work.
// Gives 0, or the status of the error it printed.
int layOutRoll(const Options& options, const Song& song, const Listening& listening, const Run& run,
               std::vector<Output>& outputs, RollLayout& roll) {
    if (options.roll.empty()) return 0;
    const std::size_t room = static_cast<std::size_t>(replacementLimit) - (outputs.size() - 1);
    roll = layOutPianoRoll(song, listening, room);
    if (!roll.complete)
        return run.fail(1, korvelplayMessage::rollTooLong, counted(room, "page").c_str(), std::to_string(room).c_str());
    if (roll.pages.size() > 1 && namesStandardStream(options.roll))
        return run.fail(1, korvelplayMessage::rollPagesOnStream, counted(roll.pages.size(), "page").c_str());
    if (roll.pages.size() > 1) {
        pageTheRoll(outputs, roll.pages.size());
        if (checkOutputNames(outputs, options.song, run.errors) != 0) return 1;
    }
    return 0;
}

// The tape is laid out in memory first, so that a song it cannot hold is
// refused before anything is written. Gives 0, or the status of the error
// it printed.
int layOutTape(const Options& options, const Song& song, const Run& run, PlayingTape& tape) {
    if (options.tape.empty()) return 0;
    const std::uint16_t origin =
        options.origin.empty() ? defaultPlayerOrigin
                               : static_cast<std::uint16_t>(*parseStartValue(options.origin.c_str(), highestAddress));
    tape = buildPlayingTape(song, origin, tapeNameOf(options.tape));
    if (!tape.error.empty())
        return run.fail(1, korvelplayMessage::tapeRefused, shownText(options.tape, 200).c_str(), tape.error.c_str());
    return 0;
}

// --play and --watch, once the outputs are in place: the song read again
// from the stream the watch hands over whenever its file changes.
int listenOn(const Options& options, const Run& run, const OpenedSong& opened, const Listening& listening,
             SoundStream* sound) {
    std::FILE* console = run.context.console;
    std::fflush(console);
    const ListenRequest request{options.song, options.play, options.watch, options.loops, listening, sound};
    return listen(request, opened.song, opened.report, console, run.errors,
                  [&](std::FILE* in, Song& next, std::string& nextReport) {
                      RunContext again = run.context;
                      again.openInput = [in](const char*) { return in; };
                      OpenedSong reread;
                      if (readSong(options, {again, run.errors}, reread) != 0) return false;
                      next = std::move(reread.song);
                      nextReport = std::move(reread.report);
                      return true;
                  });
}

}  // namespace

int runKorvelplay(int argc, const char* const* argv, const RunContext& given, std::FILE* errors) {
    Options options;
    if (const int status = parseOptions(argc, argv, options, given.console, errors); status >= 0) return status;
    if (options.page) return openPage(given.console, errors);

    const bool audio = !options.noAudio && (!options.play || !options.output.empty());
    std::vector<Output> outputs = planOutputs(
        {audio ? (options.output.empty() ? defaultAudioName(options.song) : options.output) : "", options.roll,
         options.tape});
    if (checkOutputNames(outputs, options.song, errors) != 0) return 1;
    // An output on standard output leaves it to that output alone.
    RunContext context = withStandardStreams(given);
    for (const Output& output : outputs)
        if (landsOnStandardOutput(output.path)) context.console = errors;
    const Run run{context, errors};
    std::FILE* console = context.console;

    OpenedSong opened;
    if (const int status = readSong(options, run, opened); status != 0) return status;
    const Song& song = opened.song;

    Listening listening;
    if (!listeningOf(options, song, listening))
        return run.fail(1, korvelplayMessage::noSuchPosition, shownText(options.from, 40).c_str(),
                        counted(song.order.size(), "order position").c_str());
    RollLayout roll;
    if (const int status = layOutRoll(options, song, listening, run, outputs, roll); status != 0) return status;
    PlayingTape tape;
    if (const int status = layOutTape(options, song, run, tape); status != 0) return status;

    std::fputs(opened.report.c_str(), console);
    if (!options.tape.empty()) std::fprintf(console, "%s\n", tapeLayout(tape).c_str());
    // A report that could not be shown fails the run before any output.
    if (!consoleWritten(console)) return run.fail(1, korvelplayMessage::cantShowReport, failureReason(EIO));

    // The sound server is reached before any output is written, so that a
    // run that cannot play places none.
    OpenSoundStream sound;
    if (options.play) {
        std::string why;
        sound = openSoundStream(options.rate, why);
        if (sound == nullptr) return run.fail(1, korvelplayMessage::cantPlay, why.c_str());
    }

    const Made made{song, listening, roll, tape, options.rate, options.loops};
    if (const int status = writeOutputs(outputs, made, context, errors); status != 0) return status;
    errno = 0;
    if (!context.placeOutputs(true)) {
        const std::string why = failureReason(EIO);
        return run.fail(1, korvelplayMessage::cantPlace, why.c_str());
    }
    listOutputs(console, outputs, roll.pages.size());
    if (options.play || options.watch) return listenOn(options, run, opened, listening, sound.get());
    if (!consoleWritten(console)) return run.fail(1, korvelplayMessage::cantShowReport, failureReason(EIO));
    return 0;
}
