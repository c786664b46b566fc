#include "korvelplay_driver.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio_file.h"
#include "converter_driver.h"
#include "module_lint.h"
#include "output_replacement.h"
#include "piano_roll.h"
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
};

int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "korvelplay: error: %s\n", message.c_str());
    return status;
}

using Bytes = std::vector<std::uint8_t>;

// The file's bytes, or false when it cannot be read.
bool readWhole(const std::string& path, Bytes& bytes) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long size = std::ftell(in);
        if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    }
    std::rewind(in);
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool read = std::ferror(in) == 0;
    std::fclose(in);
    return read;
}

// SONG with its extension replaced by .wav, beside it.
std::string defaultOutput(const std::string& song) {
    const std::size_t name = song.find_last_of('/') == std::string::npos ? 0 : song.find_last_of('/') + 1;
    const std::size_t dot = song.find_last_of('.');
    return (dot != std::string::npos && dot > name ? song.substr(0, dot) : song) + ".wav";
}

// A memory stream's text once it is closed.
struct MemoryText {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    std::string take() {
        std::fclose(stream);
        stream = nullptr;
        std::string text(bytes, size);
        std::free(bytes);
        bytes = nullptr;
        return text;
    }
    ~MemoryText() {
        if (stream != nullptr) take();
    }
};

// A stream over bytes already read.
std::FILE* openBytes(const Bytes& bytes) {
    return fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
}

// The module, whose bytes are read, converted in memory exactly as that
// edition's xm2korvel converts it; gives its status, song source and messages.
int convertInMemory(const std::string& path, const Bytes& bytes, const EditionProfile& profile,
                    std::string& source, std::string& messages) {
    MemoryText console, output;
    RunContext context;
    context.console = console.stream;
    context.openInput = [&bytes](const char*) { return openBytes(bytes); };
    context.createOutput = [&output](const char*, OutputMode) { return output.stream; };
    context.finishOutput = [](std::FILE* stream, bool keep) { return std::fflush(stream) == 0 && keep; };
    const char* argv[] = {"xm2korvel", path.c_str(), nullptr};
    const int status = runConverter(2, argv, profile, context);
    source = output.take();
    messages = console.take();
    return status;
}

void printLint(const std::string& path, Bytes bytes, const EditionProfile& profile) {
    ModuleSource source;
    source.bytes = std::move(bytes);
    const ModuleCheck check = checkModule(source, path.c_str());
    if (!check.error.empty()) return;
    const std::vector<LintFinding> findings = lintModule(imageOf(source), check.layout, profile);
    std::printf("\nmodule checks:%s\n", findings.empty() ? " nothing to report" : "");
    for (const LintFinding& finding : findings) {
        std::printf("  %s: %ld\n", finding.kind.c_str(), finding.count);
        printPlaces(stdout, finding.places, finding.unlisted);
    }
}

// A progress line on standard error once rendering has taken a second,
// when standard error is a terminal.
struct Progress {
    bool terminal = isatty(2) != 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown = start;
    bool printed = false;

    void operator()(double done) {
        const auto now = std::chrono::steady_clock::now();
        if (!terminal || now - start < std::chrono::seconds(1) || now - shown < std::chrono::milliseconds(200)) return;
        shown = now;
        printed = true;
        std::fprintf(stderr, "\rkorvelplay: rendering %3d%%", static_cast<int>(done * 100));
    }
    ~Progress() {
        if (printed) std::fprintf(stderr, "\r%30s\r", "");
    }
};

}  // namespace

int runKorvelplay(int argc, char** argv) {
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
    app.set_version_flag("--version", version);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", version);
        return 0;
    } catch (const CLI::ParseError& error) {
        return fail(std::string(error.what()) + " (korvelplay --help shows the options)", 2);
    }

    Bytes bytes;
    if (!readWhole(options.song, bytes)) return fail("cannot read " + options.song);

    std::string text, conversionMessages;
    const bool module = hasModuleSignature({bytes.data(), bytes.size()});
    if (!module) text.assign(bytes.begin(), bytes.end());
    const EditionProfile* profile = nullptr;
    if (module) {
        if (options.edition.empty()) return fail(options.song + " is an XM module: give --edition a or b to convert it", 2);
        profile = options.edition == "a" ? &editionA : &editionB;
        if (convertInMemory(options.song, bytes, *profile, text, conversionMessages) != 0) {
            const std::size_t error = conversionMessages.rfind("Error: ");
            std::string message = error == std::string::npos ? conversionMessages : conversionMessages.substr(error + 7);
            if (!message.empty() && message.back() == '\n') message.pop_back();
            return fail(options.song + ": " + message);
        }
    }
    const EditionProfile* asked = options.edition.empty() ? nullptr : options.edition == "a" ? &editionA : &editionB;
    const ParsedSong parsed = parseSongSource(text, options.song, module ? profile : asked);
    if (!parsed.error.empty()) return fail(parsed.error);
    const Song& song = parsed.song;

    const std::string output = options.output.empty() ? defaultOutput(options.song) : options.output;
    for (const std::string& written : {options.noAudio ? std::string() : output, options.roll}) {
        std::error_code ignored;
        if (!written.empty() && std::filesystem::equivalent(written, options.song, ignored))
            return fail(written + " is the song itself: name another file to write");
    }

    printSongReport(stdout, song);
    if (module) {
        if (!conversionMessages.empty()) std::printf("\nxm2korvel, edition %s, says:\n%s", song.edition->name,
                                                     conversionMessages.c_str());
        printLint(options.song, std::move(bytes), *profile);
    }
    std::fflush(stdout);

    if (!options.roll.empty()) {
        std::FILE* roll = beginReplacement(options.roll.c_str(), OutputMode::Text);
        if (roll == nullptr) return fail("cannot create " + options.roll);
        writePianoRoll(roll, song);
        if (!finishReplacement(roll, std::ferror(roll) == 0)) return fail("cannot write " + options.roll);
    }
    if (!options.noAudio) {
        Progress progress;
        const std::string error =
            writeAudioFile(output, song, options.rate, options.loops, [&progress](double done) { progress(done); });
        if (!error.empty()) return fail(error);
    }
    return 0;
}
