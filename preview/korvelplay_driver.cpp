#include "korvelplay_driver.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio_file.h"
#include "audio_renderer.h"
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
    int origin = defaultPlayerOrigin;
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
        std::fputs("korvelplay: error: ", errors);
        va_list values;
        va_start(values, format);
        std::vfprintf(errors, format, values);
        va_end(values);
        std::fputs("\n", errors);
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
    app.add_option("--tap", options.tape, "also write a tape that plays the song on a 48K Spectrum: a loader and the player");
    app.add_option("--org", options.origin, "the address the tape's player and song load at, 32768 to 65535 (default 32768)")
        ->check(CLI::Range(0, 65535));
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
    app.set_version_flag("--version", version);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), console);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::fprintf(console, "%s\n", version);
        return 0;
    } catch (const CLI::ParseError& error) {
        return run.fail(2, korvelplayMessage::badCommandLine, shownText(error.what(), 200).c_str());
    }

    std::vector<Output> outputs;
    if (!options.noAudio && (!options.play || !options.output.empty()))
        outputs.push_back({OutputKind::Audio, "the audio",
                           options.output.empty() ? defaultOutput(options.song) : options.output});
    if (!options.roll.empty()) outputs.push_back({OutputKind::Roll, "the piano roll", options.roll});
    if (!options.tape.empty()) outputs.push_back({OutputKind::Tape, "the tape", options.tape});
    const auto clashes = [&]() {
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (sameOutputFile(outputs[i].path.c_str(), options.song.c_str()))
                return run.fail(1, korvelplayMessage::outputIsTheSong, shownText(outputs[i].path, 200).c_str());
            for (std::size_t j = 0; j < i; ++j)
                if (sameOutputFile(outputs[i].path.c_str(), outputs[j].path.c_str()))
                    return run.fail(1, korvelplayMessage::outputsOneFile, outputs[j].what, outputs[i].what,
                                    shownText(outputs[i].path, 200).c_str());
        }
        return 0;
    };
    if (clashes() != 0) return 1;

    Song song;
    ModuleSong converted;
    bool module = false;
    if (const int status = readSong(options, run, song, converted, module); status != 0) return status;

    Listening listening;
    if (!listeningOf(options, song, listening))
        return run.fail(1, korvelplayMessage::noSuchPosition, shownText(options.from, 40).c_str(),
                        counted(song.order.size(), "order position").c_str());
    // A long roll is drawn in pages, each a file of its own.
    const std::vector<RollPage> pages = pianoRollPages(song, listening);
    if (!options.roll.empty() && pages.size() > 1) {
        std::vector<Output> paged;
        for (const Output& output : outputs)
            if (output.kind != OutputKind::Roll) paged.push_back(output);
        for (std::size_t page = 0; page < pages.size(); ++page)
            paged.push_back({OutputKind::Roll, "the piano roll", pageName(options.roll, page + 1), page});
        outputs = std::move(paged);
        if (clashes() != 0) return 1;
        // All of a run's outputs come into place together, or none does.
        if (outputs.size() > static_cast<std::size_t>(replacementLimit))
            return run.fail(1, korvelplayMessage::rollTooLong, counted(pages.size(), "page").c_str(),
                            std::to_string(replacementLimit - (outputs.size() - pages.size())).c_str());
    }

    // The tape is laid out in memory first, so that a song it cannot hold
    // is refused before anything is written.
    PlayingTape tape;
    if (!options.tape.empty()) {
        tape = buildPlayingTape(song, static_cast<std::uint16_t>(options.origin), tapeNameOf(options.tape));
        if (!tape.error.empty())
            return run.fail(1, korvelplayMessage::tapeRefused, shownText(options.tape, 200).c_str(), tape.error.c_str());
    }

    const std::string report = reportOf(song, module, converted);
    std::fputs(report.c_str(), console);
    if (!options.tape.empty()) std::fprintf(console, "%s\n", tapeLayout(tape).c_str());
    std::fflush(console);

    // Every output is written whole before any comes into place.
    for (const Output& output : outputs) {
        const std::string shown = shownText(output.path, 200);
        errno = 0;
        const OutputMode mode = output.kind == OutputKind::Roll ? OutputMode::Text : OutputMode::Binary;
        std::FILE* stream = context.createOutput(output.path.c_str(), mode);
        if (stream == nullptr) {
            const std::string why = reason(EIO);
            context.placeOutputs(false);
            return run.fail(1, korvelplayMessage::cantCreate, shown.c_str(), why.c_str());
        }
        std::string error;
        if (output.kind == OutputKind::Tape) {
            if (std::fwrite(tape.bytes.data(), 1, tape.bytes.size(), stream) != tape.bytes.size() ||
                std::fflush(stream) != 0)
                error = reason(EIO);
        } else if (output.kind == OutputKind::Roll) {
            writePianoRoll(stream, song, listening, pages, output.page);
            if (std::fflush(stream) != 0 || std::ferror(stream)) error = reason(EIO);
        } else {
            Progress progress{errors};
            const AudioFormat format =
                audioFormatFor(audioFormatOf(output.path),
                               renderedSamples(song, options.rate, options.loops, listening.from));
            error = writeAudio(stream, format, song, options.rate, options.loops,
                               [&progress](double done) { progress(done); }, listening);
        }
        errno = 0;
        if (!context.finishOutput(stream, error.empty()) && error.empty()) error = reason(EIO);
        if (!error.empty()) {
            context.placeOutputs(false);
            return run.fail(1, korvelplayMessage::cantWrite, shown.c_str(), error.c_str());
        }
    }
    errno = 0;
    if (!context.placeOutputs(true)) {
        const std::string why = reason(EIO);
        return run.fail(1, korvelplayMessage::cantPlace, why.c_str());
    }
    for (const Output& output : outputs) {
        const std::string page = output.kind == OutputKind::Roll && pages.size() > 1
                                     ? ", page " + std::to_string(output.page + 1) + " of " + std::to_string(pages.size())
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
    return 0;
}
