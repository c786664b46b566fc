/*
 * Runs the tool from arguments to exit status. runTapeTool prints the banner, answers a request
 * for help and picks the job; carryOut checks the start value and paths, reads the whole input
 * into the shared block buffer, and only then creates the output. The output is written, finished
 * and placed last, after the console has been flushed, so that a refused input or a lost message
 * leaves the target as it was.
 */
#include "tape_tool.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "option_parser.h"
#include "same_output_file.h"
#include "shown_text.h"
#include "tape_job.h"
#include "tape_tool_messages.h"

const char* const tapeToolBanner = "  cassforge ver.0.1 by Korvel Tools (" __DATE__ ")";

namespace {

enum class ReadOutcome { Read, TooLong, Failed };

// Reads to end of file, stopping one byte past limit so that an endless
// stream is never read to its end.
ReadOutcome readPayload(std::FILE* in, std::uint8_t* into, std::size_t limit, std::size_t& length) {
    length = 0;
    std::size_t got;
    while (length <= limit && (got = std::fread(into + length, 1, limit + 1 - length, in)) > 0) length += got;
    if (length > limit) return ReadOutcome::TooLong;
    // fread gives 0 at the end of the file and on an error alike; ferror tells them apart.
    return std::ferror(in) ? ReadOutcome::Failed : ReadOutcome::Read;
}

// Prints "  error: " and the message, formatted with its values.
int fail(std::FILE* console, const char* format, ...) {
    std::fputs("  error: ", console);
    va_list values;
    va_start(values, format);
    std::vfprintf(console, format, values);
    va_end(values);
    std::fputs("\n", console);
    return 1;
}

// Shared by all runs in the process and overwritten by each, so two runs must not overlap.
BlockBuffer blockBuffer;

int carryOut(const TapeJob& job, const RunContext& context) {
    std::optional<std::int32_t> start;
    if (job.kind == ImageKind::Code) {
        start = parseStartValue(job.startText, highestAddress);
        if (!start)
            return fail(context.console,
                        tapeToolMessage::badLoadAddress,
                        shownText(job.startText).c_str());
    } else if (job.kind == ImageKind::Basic && job.startText != nullptr) {
        start = parseStartValue(job.startText, highestLine);
        if (!start)
            return fail(context.console, tapeToolMessage::badAutostartLine,
                        shownText(job.startText).c_str());
    }
    // A link or a hard link by the output's name would put the tape in the
    // input's place.
    if (sameOutputFile(job.outputPath, job.inputPath)) return fail(context.console, tapeToolMessage::outputIsInput);
    std::FILE* in = context.openInput(job.inputPath);
    if (in == nullptr) return fail(context.console, tapeToolMessage::cantOpenInput);
    std::size_t length = 0;
    ReadOutcome outcome = readPayload(in, blockBuffer.bytes + payloadOffset(job.kind), payloadLimit(job.kind), length);
    std::fclose(in);
    if (outcome == ReadOutcome::Failed) return fail(context.console, tapeToolMessage::cantOpenInput);
    if (outcome == ReadOutcome::TooLong) return fail(context.console, tapeToolMessage::inputTooLong);
    // The end may be one past the highest address: start 65000 with 536 bytes ends at 65536 and
    // fits, while 537 bytes do not.
    if (job.kind == ImageKind::Code && *start + static_cast<std::int64_t>(length) > highestAddress + 1)
        return fail(context.console, tapeToolMessage::codePastMemory,
                    static_cast<int>(length), *start);

    std::FILE* out = context.createOutput(job.outputPath, OutputMode::Binary);
    if (out == nullptr) {
        // Each return from here on goes through placeOutputs, so that no output stays pending
        // after the run.
        context.placeOutputs(false);
        return fail(context.console, tapeToolMessage::cantWriteOutput);
    }
    const bool written = writeTapeImage(out, job.kind, job.tapeName, start, blockBuffer, length);
    // Called even when writing failed, as it also closes the stream; finished is then false and
    // placeOutputs keeps the old file.
    const bool finished = context.finishOutput(out, written);
    // Messages that could not be shown fail the run, and it places nothing.
    if (!consoleWritten(context.console)) {
        context.placeOutputs(false);
        return 1;
    }
    return context.placeOutputs(finished) ? 0 : fail(context.console, tapeToolMessage::cantWriteOutput);
}

}  // namespace

int runTapeTool(int argc, const char* const* argv, const RunContext& context) {
    int count = argc > 0 ? argc - 1 : 0;
    const char* const* arguments = argc > 0 ? argv + 1 : nullptr;

    const OptionScan scan = scanOptions(count, arguments);

    if (count > 0) std::fputs("\n", context.console);
    std::fprintf(context.console, "%s\n\n", tapeToolBanner);

    // Help wins over whatever else was given, unknown options included, and counts as success.
    if (count == 0 || scan.present[HELP]) {
        std::fputs(tapeToolHelp, context.console);
        return 0;
    }

    TapeJob job = pickTapeJob(scan);
    if (!job.valid) return fail(context.console, tapeToolMessage::noForm);
    return carryOut(job, context);
}
