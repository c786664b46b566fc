/*
 * Carries one run from the command line to its exit status. The options are parsed, the two paths
 * compared, and the module read whole into memory and arranged there before an output is opened.
 * The run context supplies the ways to open, finish and place files, and the console for the
 * report. A step that fails prints through fail and hands back the status to return. The output is
 * placed last, once module and report are both written.
 */
#include "arranger_driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "arranger_messages.h"
#include "drum_keys.h"
#include "command_line.h"
#include "error_line.h"
#include "module_arranging.h"
#include "same_output_file.h"
#include "shown_text.h"
#include "standard_stream_names.h"

namespace {

constexpr const char* version = "korvelarrange 0.1 (Korvel Tools)";
// 64 * 1048576 = 67108864 bytes. The tooLarge message states this limit in words, so the two
// change together.
constexpr std::uint64_t largestModule = std::uint64_t{64} << 20;

int fail(std::FILE* errors, int status, const char* format, ...) __attribute__((format(printf, 3, 4)));
int fail(std::FILE* errors, int status, const char* format, ...) {
    va_list values;
    va_start(values, format);
    printErrorLine(errors, "korvelarrange: error: ", format, values);
    va_end(values);
    return status;
}

// A drum's name as a command line writes it: "closed-hat".
std::string commandLineName(const char* name) {
    std::string written = name;
    for (char& c : written)
        if (c == ' ') c = '-';
    return written;
}

// A list of numbers from 1 to highest, comma-separated.
bool parseNumbers(const std::string& text, int highest, std::vector<int>& numbers) {
    numbers.clear();
    std::size_t at = 0;
    // The bound includes text.size(), so that a trailing comma is refused: "1," gives "1", then an
    // empty part at 2.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        // Five digits at most keep the value within an int, so from_chars needs no check of its
        // own. "000001" is refused for its length.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        int number = 0;
        std::from_chars(part.data(), part.data() + part.size(), number);
        if (number < 1 || number > highest) return false;
        numbers.push_back(number);
        at = comma + 1;
    }
    return !numbers.empty();
}

// 2=kick,5=snare,7: instruments, each with a drum or none (the nearest).
bool parseDrums(const std::string& text, std::vector<std::pair<int, int>>& drums) {
    drums.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        const std::size_t equals = part.find('=');
        std::vector<int> number;
        // The part was cut at commas, so this list holds exactly one number. Without an equals
        // sign, substr takes the whole part.
        if (!parseNumbers(part.substr(0, equals), 65535, number)) return false;
        // -1 stays for an instrument given without a drum. A name after "=" that matches none
        // refuses the whole list, so a misspelling does not pass as -1.
        int drum = -1;
        if (equals != std::string::npos) {
            const std::string name = part.substr(equals + 1);
            for (int d = 0; d < drumCount; ++d)
                if (name == commandLineName(drumNames[d])) drum = d;
            if (drum < 0) return false;
        }
        drums.push_back({number[0], drum});
        at = comma + 1;
    }
    return true;
}

std::string displayName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return shownText(slash == std::string::npos ? path : path.substr(slash + 1), 200);
}

// The command line's fields, as it gives them.
struct CommandFields {
    // An empty text or a maxBytes of 0 means the option was not given: the validators refuse empty
    // lists, and the range check starts at 1.
    std::string input, output, edition, tone, drum, channels;
    long maxBytes = 0;
    bool noSplits = false;
};

// The parser keeps references to fields and writes into them later, so fields must outlive the
// parse.
void addOptions(CLI::App& app, CommandFields& fields) {
    app.add_option("IN", fields.input, "the XM module")->required();
    app.add_option("-o", fields.output, "the arranged module to write (XM 1.04)")->required();
    app.add_option("--edition", fields.edition, "a or b: the edition to arrange for")
        ->required()
        ->check(CLI::IsMember({"a", "b"}));
    // A validator accepts by returning an empty string and refuses by returning the text to show.
    // The module has not been read yet, so this tests the form and the limit 65535, not whether
    // the instrument exists.
    const CLI::Validator numbers(
        [](std::string& text) {
            std::vector<int> list;
            return parseNumbers(text, 65535, list) ? std::string() : "give instrument numbers, such as 1,3";
        },
        "LIST");
    app.add_option("--tone", fields.tone, "these instruments play tones, such as 1,3")->check(numbers);
    app.add_option("--drum", fields.drum,
                   "these instruments play drums, each with its drum or the nearest by its sound: 2=kick,5=snare,7 "
                   "(kick, snare, closed-hat, open-hat, low-tom, mid-tom, high-tom, crash)")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::vector<std::pair<int, int>> list;
                return parseDrums(text, list) ? std::string()
                                              : "give instruments with drums, such as 2=kick,5=snare: kick, snare, "
                                                "closed-hat, open-hat, low-tom, mid-tom, high-tom, crash";
            },
            "LIST"));
    app.add_option("--channels", fields.channels,
                   "the channels that play tones, at most eight, such as 1,2,5 (default: the busiest)")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::vector<int> list;
                // A repeated channel counts each time: "1,1,2" is three towards the limit.
                return parseNumbers(text, 65535, list) && list.size() <= static_cast<std::size_t>(toneChannels)
                           ? std::string()
                           : "give at most eight channels, such as 1,2,5";
            },
            "LIST"));
    app.add_option("--max-bytes", fields.maxBytes,
                   "the song data's bytes at most: drop repeats of patterns where the order list allows to fit")
        ->check(CLI::Range(1L, 65535L));
    app.add_flag("--no-splits", fields.noSplits,
                 "split no rows to write out arpeggios, retriggers, note delays and repeated notes: keep their base notes");
    app.set_version_flag("--version", version);
}

// The options of fields the parser has checked.
ArrangeOptions optionsOf(const CommandFields& fields) {
    ArrangeOptions options;
    // IsMember has left only "a" and "b", so whatever is not "a" is "b".
    options.edition = fields.edition == "a" ? &editionA : &editionB;
    options.maxBytes = fields.maxBytes;
    options.splits = !fields.noSplits;
    // The results are ignored because the validators ran the same parsers with the same limits.
    // Limits must change in both places: a text refused here would leave a partly filled list.
    if (!fields.tone.empty()) parseNumbers(fields.tone, 65535, options.tone);
    if (!fields.drum.empty()) parseDrums(fields.drum, options.drums);
    if (!fields.channels.empty()) {
        std::vector<int> list;
        parseNumbers(fields.channels, 65535, list);
        // The command line counts channels from 1, the options from 0: 1,2,5 becomes 0,1,4.
        for (const int c : list) options.channels.push_back(c - 1);
    }
    return options;
}

// Where a step of the run leaves it: going on, or ending with a status.
constexpr int goOn = -1;

// The whole module, up to the largest a tracker saves.
int readModule(const RunContext& context, const std::string& input, const std::string& shownInput, std::FILE* errors,
               std::vector<std::uint8_t>& bytes) {
    errno = 0;
    std::FILE* in = context.openInput(input.c_str());
    if (in == nullptr) return fail(errors, 1, arrangerMessage::cantRead, shownInput.c_str(), failureReason(ENOENT));
    std::uint8_t block[65536];
    bool readFailed = false;
    // Stops at most one block past the limit, so a huge input is not held whole. At exactly
    // 67108864 bytes the loop runs once more: a read of 0 bytes ends it and the module is
    // accepted, while one further byte makes it too large.
    while (bytes.size() <= largestModule) {
        const std::size_t got = std::fread(block, 1, sizeof block, in);
        bytes.insert(bytes.end(), block, block + got);
        if (got < sizeof block) {
            // A short read means the end or an error; ferror tells them apart.
            readFailed = std::ferror(in) != 0;
            break;
        }
    }
    // Taken before fclose, which may change errno.
    const std::string why = failureReason(EIO);
    std::fclose(in);
    if (readFailed) return fail(errors, 1, arrangerMessage::cantRead, shownInput.c_str(), why.c_str());
    if (bytes.size() > largestModule) return fail(errors, 1, arrangerMessage::tooLarge, shownInput.c_str());
    return goOn;
}

// The arranged module in place of OUT, once the report has been shown.
int writeArranged(const RunContext& context, const std::string& output, const std::string& shownOutput,
                  const std::vector<std::uint8_t>& module, std::FILE* errors) {
    errno = 0;
    std::FILE* out = context.createOutput(output.c_str(), OutputMode::Binary);
    if (out == nullptr) {
        // The cause is saved before placeOutputs runs, since its own calls may change errno.
        const std::string cause = failureReason(EIO);
        context.placeOutputs(false);
        return fail(errors, 1, arrangerMessage::cantCreate, shownOutput.c_str(), cause.c_str());
    }
    errno = 0;
    // The flush pushes buffered bytes out now, so that an error in writing them counts as a failed
    // write.
    const bool written = std::fwrite(module.data(), 1, module.size(), out) == module.size() && std::fflush(out) == 0;
    if (!context.finishOutput(out, written)) {
        const std::string cause = failureReason(EIO);
        context.placeOutputs(false);
        return fail(errors, 1, arrangerMessage::cantWrite, shownOutput.c_str(), cause.c_str());
    }
    // A report that could not be shown fails the run, and it places nothing.
    if (!consoleWritten(context.console)) {
        const std::string cause = failureReason(EIO);
        context.placeOutputs(false);
        return fail(errors, 1, arrangerMessage::cantShowReport, cause.c_str());
    }
    errno = 0;
    // The one call with true: the failures above return before reaching it.
    if (!context.placeOutputs(true)) {
        const std::string cause = failureReason(EIO);
        return fail(errors, 1, arrangerMessage::cantWrite, shownOutput.c_str(), cause.c_str());
    }
    return 0;
}

}  // namespace

int runArranger(int argc, const char* const* argv, const RunContext& given, std::FILE* errors) {
    CommandFields fields;
    CLI::App app{"Make an XM module ready for one edition of xm2korvel: a module that converts well, to refine in a tracker.",
                 "korvelarrange"};
    addOptions(app, fields);
    std::string refusal;
    // A request the parser answers itself, such as --version, ends with 0 before any file is
    // touched. Status 2 is given here alone.
    const CommandLine parsed = parseCommandLine(app, argc, argv, given.console, version, refusal);
    if (parsed == CommandLine::Answered) return 0;
    if (parsed == CommandLine::Refused) return fail(errors, 2, arrangerMessage::badCommandLine, shownText(refusal, 200).c_str());
    const ArrangeOptions options = optionsOf(fields);
    const std::string &input = fields.input, &output = fields.output;

    const std::string shownInput = shownText(streamName(input, false), 200),
                      shownOutput = shownText(streamName(output, true), 200);
    // "-" is standard input or output: no file of that name, and the two
    // never one. A module on standard output leaves it to the module alone.
    const bool inStream = namesStandardStream(input), outStream = namesStandardStream(output);
    struct stat status;
    // A path that does not exist makes stat fail and passes on; a directory is refused before the
    // module is read.
    if (!outStream && stat(output.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return fail(errors, 1, arrangerMessage::cantCreate, shownOutput.c_str(), std::strerror(EISDIR));
    // Compared before anything is opened, since placing the output would replace the module
    // itself.
    if (!inStream && !outStream && outputFileKey(output.c_str()) == outputFileKey(input.c_str()))
        return fail(errors, 1, arrangerMessage::outputIsInput, shownOutput.c_str());
    RunContext context = withStandardStreams(given);
    // context is a copy, so the caller's console stays as it was. The report then goes to errors,
    // and writeArranged checks that same stream.
    if (landsOnStandardOutput(output)) context.console = errors;

    std::vector<std::uint8_t> bytes;
    const int read = readModule(context, input, shownInput, errors, bytes);
    if (read != goOn) return read;
    const ArrangingRun arranged = arrangeModuleBytes({bytes.data(), bytes.size()}, options, displayName(streamName(input, false)),
                                                     displayName(streamName(output, true)));
    if (arranged.outOfMemory) return fail(errors, 1, "%s", arrangerMessage::outOfMemory);
    if (!arranged.refusal.empty())
        return fail(errors, 1, arrangerMessage::moduleRefused, shownInput.c_str(), arranged.refusal.c_str());
    // fputs takes the report as plain text, so a percent sign in it is not read as a format. Its
    // result is not looked at here: writeArranged asks consoleWritten.
    std::fputs(arranged.report.c_str(), context.console);
    return writeArranged(context, output, shownOutput, arranged.module, errors);
}
