#include "korvelplay_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audio_file.h"
#include "audio_renderer.h"
#include "command_line.h"
#include "error_line.h"
#include "korvelplay_messages.h"
#include "listen_loop.h"
#include "listening.h"
#include "module_report.h"
#include "module_song.h"
#include "output_replacement.h"
#include "piano_roll.h"
#include "playing_tape.h"
#include "same_output_file.h"
#include "shown_text.h"
#include "song_report.h"
#include "song_source_parser.h"
#include "tape_job.h"

namespace {

constexpr const char* version = "korvelplay 0.1 (Korvel Tools)";

struct Options {
    std::string song;
    std::string edition;  // "a", "b" or empty
    std::string output;
    bool noAudio = false;
    std::string roll;
    int loops = 1;
    int rate = 44100;
    std::string tape;
    std::string origin;  // as given: decimal, or hex as 0x8000, $8000 or #8000
    std::string solo, mute;  // lists of parts: "1,3", "drums"
    std::string from;        // an order position in hex
    bool play = false;
    bool watch = false;
};

// Where a run prints and what it has made so far.
struct Run {
    const RunContext& context;
    std::FILE* errors;

    // Prints one of korvelplay's messages; gives status.
    int fail(int status, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        va_list values;
        va_start(values, format);
        printErrorLine(errors, "korvelplay: error: ", format, values);
        va_end(values);
        return status;
    }
};

// The system's reason for the last failure, or fallback where it gave none.
const char* reason(int fallback) { return std::strerror(errno != 0 ? errno : fallback); }

// SONG with its extension replaced by .wav, beside it.
std::string defaultOutput(const std::string& song) {
    const std::size_t name = song.find_last_of('/') == std::string::npos ? 0 : song.find_last_of('/') + 1;
    const std::size_t dot = song.find_last_of('.');
    return (dot != std::string::npos && dot > name ? song.substr(0, dot) : song) + ".wav";
}

// A progress line on standard error once rendering has taken a second,
// when standard error is a terminal.
struct Progress {
    std::FILE* errors;
    bool terminal = isatty(fileno(errors)) != 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown = start;
    bool printed = false;

    void operator()(double done) {
        const auto now = std::chrono::steady_clock::now();
        if (!terminal || now - start < std::chrono::seconds(1) || now - shown < std::chrono::milliseconds(200)) return;
        shown = now;
        printed = true;
        std::fprintf(errors, "\rkorvelplay: rendering %3d%%", static_cast<int>(done * 100));
    }
    ~Progress() {
        if (printed) std::fprintf(errors, "\r%30s\r", "");
    }
};

// One output of the run: its name, its stream while it is written.
enum class OutputKind { Audio, Roll, Tape };

struct Output {
    OutputKind kind;
    const char* what;  // as the report names it: "the audio"
    std::string path;
    std::size_t page = 0;  // the roll's page it holds
};

// The name of page number (from 1) of a roll of several: "roll.svg" gives
// "roll-2.svg".
std::string pageName(const std::string& roll, std::size_t number) {
    const std::size_t slash = roll.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = roll.find_last_of('.');
    const std::size_t stem = dot != std::string::npos && dot > name ? dot : roll.size();
    return roll.substr(0, stem) + "-" + std::to_string(number) + roll.substr(stem);
}

// Refuses, before anything is written, an output that names the song, two
// outputs that name one file, and an output that names a folder. One
// pass: each name is looked at once.
int checkOutputNames(const std::vector<Output>& outputs, const std::string& song, const Run& run) {
    const std::string songKey = outputFileKey(song.c_str());
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string shown = shownText(outputs[i].path, 200);
        struct stat status;
        if (stat(outputs[i].path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return run.fail(1, korvelplayMessage::cantCreate, shown.c_str(), std::strerror(EISDIR));
        const std::string key = outputFileKey(outputs[i].path.c_str());
        if (key == songKey) return run.fail(1, korvelplayMessage::outputIsTheSong, shown.c_str());
        const auto [earlier, isNew] = named.emplace(key, i);
        if (!isNew)
            return run.fail(1, korvelplayMessage::outputsOneFile, outputs[earlier->second].what, outputs[i].what,
                            shown.c_str());
    }
    return 0;
}

// The listening of --solo, --mute and --from, whose lists the command
// line has checked; false for a position the song has not.
bool listeningOf(const Options& options, const Song& song, Listening& listening) {
    unsigned parts = 0;
    if (!options.solo.empty() && parsePartList(options.solo, parts)) listening.silenced = everyPart & ~parts;
    if (!options.mute.empty() && parsePartList(options.mute, parts)) listening.silenced |= parts;
    listening.from = options.from.empty() ? 0 : std::stoul(options.from, nullptr, 16);
    return listening.from < song.order.size() || (options.from.empty() && song.order.empty());
}

// Reads the song: a module, converted as the edition asked converts it, or
// a song source. Gives 0, or the status of the error it printed.
int readSong(const Options& options, const Run& run, Song& song, ModuleSong& converted, bool& module) {
    const std::string shownSong = shownText(options.song, 200);
    errno = 0;
    std::FILE* in = run.context.openInput(options.song.c_str());
    if (in == nullptr) return run.fail(1, korvelplayMessage::cantRead, shownSong.c_str(), reason(ENOENT));
    // The first bytes tell a module from a song source.
    std::uint8_t head[xm::idTextLength];
    const std::size_t got = std::fread(head, 1, sizeof head, in);
    if (std::ferror(in)) {
        const std::string why = reason(EIO);
        std::fclose(in);
        return run.fail(1, korvelplayMessage::cantRead, shownSong.c_str(), why.c_str());
    }
    const EditionProfile* asked = options.edition.empty() ? nullptr : options.edition == "a" ? &editionA : &editionB;
    module = hasModuleSignature({head, got});
    if (module) {
        if (asked == nullptr) {
            std::fclose(in);
            return run.fail(2, korvelplayMessage::moduleNeedsEdition, shownSong.c_str());
        }
        ModuleSource source;
        source.in = in;
        source.bytes.assign(head, head + got);
        converted = songFromModule(source, options.song.c_str(), *asked);
        std::fclose(in);
        if (!converted.converted) {
            const std::string message = statementOf(converted.error);
            return run.fail(1, korvelplayMessage::moduleRefused, shownSong.c_str(), shownText(message, 200).c_str());
        }
        song = std::move(converted.song);
    } else {
        ParsedSong parsed =
            readSongSource(in, shownSong, asked, std::string_view(reinterpret_cast<const char*>(head), got));
        std::fclose(in);
        if (!parsed.error.empty()) return run.fail(1, "%s", parsed.error.c_str());
        song = std::move(parsed.song);
    }
    return 0;
}

// The report and the conversion's messages, as printed.
std::string reportOf(const Song& song, bool module, const ModuleSong& converted) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return "";
    printSongReport(out, song);
    if (module) printModuleReport(out, converted);
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    return report;
}

// What the outputs are made from.
struct Made {
    const Song& song;
    const Listening& listening;
    const RollLayout& roll;
    const PlayingTape& tape;
    int rate, loops;
};

// Writes every output whole, ready to be placed; a roll of pages in one
// walk through the song. Gives 0, or the status of the error it printed,
// with nothing placed.
int writeOutputs(const std::vector<Output>& outputs, const Made& made, const Run& run) {
    const RunContext& context = run.context;
    // The output that failed and why; its message is printed once all are let go.
    const Output* failed = nullptr;
    const char* message = nullptr;
    std::string why;
    const auto create = [&](const Output& output) {
        errno = 0;
        std::FILE* stream =
            context.createOutput(output.path.c_str(), output.kind == OutputKind::Roll ? OutputMode::Text : OutputMode::Binary);
        if (stream == nullptr) {
            failed = &output;
            message = korvelplayMessage::cantCreate;
            why = reason(EIO);
        }
        return stream;
    };
    const auto finish = [&](const Output& output, std::FILE* stream, std::string error) {
        errno = 0;
        if (!context.finishOutput(stream, error.empty()) && error.empty()) error = reason(EIO);
        if (error.empty()) return true;
        failed = &output;
        message = korvelplayMessage::cantWrite;
        why = error;
        return false;
    };
    for (std::size_t k = 0; k < outputs.size() && failed == nullptr; ++k) {
        const Output& output = outputs[k];
        if (output.kind == OutputKind::Roll) {
            // The pages follow each other in the list.
            drawPianoRoll(
                made.song, made.listening, made.roll,
                [&](std::size_t page) { return create(outputs[k + page]); },
                [&](std::size_t page, std::FILE* stream) {
                    return stream != nullptr &&
                           finish(outputs[k + page], stream,
                                  std::fflush(stream) != 0 || std::ferror(stream) ? reason(EIO) : "");
                });
            k += made.roll.pages.size() - 1;
            continue;
        }
        std::FILE* stream = create(output);
        if (stream == nullptr) break;
        std::string error;
        if (output.kind == OutputKind::Tape) {
            if (std::fwrite(made.tape.bytes.data(), 1, made.tape.bytes.size(), stream) != made.tape.bytes.size() ||
                std::fflush(stream) != 0)
                error = reason(EIO);
        } else {
            Progress progress{run.errors};
            const AudioFormat format = audioFormatFor(
                audioFormatOf(output.path), renderedSamples(made.song, made.rate, made.loops, made.listening.from));
            error = writeAudio(stream, format, made.song, made.rate, made.loops,
                               [&progress](double done) { progress(done); }, made.listening);
        }
        finish(output, stream, error);
    }
    if (failed == nullptr) return 0;
    context.placeOutputs(false);
    return run.fail(1, message, shownText(failed->path, 200).c_str(), why.c_str());
}

}  // namespace

int runKorvelplay(int argc, const char* const* argv, const RunContext& context, std::FILE* errors) {
    const Run run{context, errors};
    std::FILE* console = context.console;
    Options options;
    CLI::App app{"Hear, see and check a Korvel song before it goes near an assembler.", "korvelplay"};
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
    org->needs(tap);
    app.set_version_flag("--version", version);
    std::string refusal;
    const CommandLine parsed = parseCommandLine(app, argc, argv, console, version, refusal);
    if (parsed == CommandLine::Answered) return 0;
    if (parsed == CommandLine::Refused) return run.fail(2, korvelplayMessage::badCommandLine, shownText(refusal, 200).c_str());

    std::vector<Output> outputs;
    if (!options.noAudio && (!options.play || !options.output.empty()))
        outputs.push_back({OutputKind::Audio, "the audio",
                           options.output.empty() ? defaultOutput(options.song) : options.output});
    if (!options.roll.empty()) outputs.push_back({OutputKind::Roll, "the piano roll", options.roll});
    if (!options.tape.empty()) outputs.push_back({OutputKind::Tape, "the tape", options.tape});
    if (checkOutputNames(outputs, options.song, run) != 0) return 1;

    Song song;
    ModuleSong converted;
    bool module = false;
    if (const int status = readSong(options, run, song, converted, module); status != 0) return status;

    Listening listening;
    if (!listeningOf(options, song, listening))
        return run.fail(1, korvelplayMessage::noSuchPosition, shownText(options.from, 40).c_str(),
                        counted(song.order.size(), "order position").c_str());
    // A long roll is drawn in pages, each a file of its own, all written
    // together: one that needs more than can be is refused before any work.
    RollLayout roll;
    if (!options.roll.empty()) {
        const std::size_t room = static_cast<std::size_t>(replacementLimit) - (outputs.size() - 1);
        roll = layOutPianoRoll(song, listening, room);
        if (!roll.complete)
            return run.fail(1, korvelplayMessage::rollTooLong, counted(room, "page").c_str(),
                            std::to_string(room).c_str());
        if (roll.pages.size() > 1) {
            std::vector<Output> paged;
            for (const Output& output : outputs)
                if (output.kind != OutputKind::Roll) paged.push_back(output);
            for (std::size_t page = 0; page < roll.pages.size(); ++page)
                paged.push_back({OutputKind::Roll, "the piano roll", pageName(options.roll, page + 1), page});
            outputs = std::move(paged);
            if (checkOutputNames(outputs, options.song, run) != 0) return 1;
        }
    }

    // The tape is laid out in memory first, so that a song it cannot hold
    // is refused before anything is written.
    PlayingTape tape;
    if (!options.tape.empty()) {
        const std::uint16_t origin =
            options.origin.empty() ? defaultPlayerOrigin
                                   : static_cast<std::uint16_t>(*parseStartValue(options.origin.c_str(), highestAddress));
        tape = buildPlayingTape(song, origin, tapeNameOf(options.tape));
        if (!tape.error.empty())
            return run.fail(1, korvelplayMessage::tapeRefused, shownText(options.tape, 200).c_str(), tape.error.c_str());
    }

    const std::string report = reportOf(song, module, converted);
    std::fputs(report.c_str(), console);
    const Made made{song, listening, roll, tape, options.rate, options.loops};
    if (const int status = writeOutputs(outputs, made, run); status != 0) return status;
    // A report that could not be shown fails the run, and it places nothing.
    if (!consoleWritten(console)) {
        const std::string why = reason(EIO);
        context.placeOutputs(false);
        return run.fail(1, korvelplayMessage::cantShowReport, why.c_str());
    }
    errno = 0;
    if (!context.placeOutputs(true)) {
        const std::string why = reason(EIO);
        return run.fail(1, korvelplayMessage::cantPlace, why.c_str());
    }
    for (const Output& output : outputs) {
        const std::string page = output.kind == OutputKind::Roll && roll.pages.size() > 1
                                     ? ", page " + std::to_string(output.page + 1) + " of " +
                                           std::to_string(roll.pages.size())
                                     : "";
        std::fprintf(console, "%s%s%s: %s\n", &output == &outputs.front() ? "\n" : "", output.what, page.c_str(),
                     shownText(output.path, 200).c_str());
    }
    if (options.play || options.watch) {
        std::fflush(console);
        const ListenRequest request{options.song, options.play, options.watch, options.rate, options.loops, listening};
        return listen(request, song, report, console, errors, [&](Song& next, std::string& nextReport) {
            ModuleSong nextConverted;
            bool nextModule = false;
            if (readSong(options, run, next, nextConverted, nextModule) != 0) return false;
            nextReport = reportOf(next, nextModule, nextConverted);
            return true;
        });
    }
    if (!consoleWritten(console)) return run.fail(1, korvelplayMessage::cantShowReport, reason(EIO));
    return 0;
}
