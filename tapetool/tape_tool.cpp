#include "tape_tool.h"

#include <cstdio>
#include <vector>

#include "option_table.h"
#include "tape_job.h"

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
    return std::ferror(in) ? ReadOutcome::Failed : ReadOutcome::Read;
}

int fail(std::FILE* console, const char* message) {
    std::fprintf(console, "  error: %s\n", message);
    return 1;
}

BlockBuffer blockBuffer;

int carryOut(const TapeJob& job, const RunContext& context) {
    std::FILE* in = context.openInput(job.inputPath);
    if (in == nullptr) return fail(context.console, "cannot open the input file.");
    std::size_t length = 0;
    ReadOutcome outcome = readPayload(in, blockBuffer.bytes + payloadOffset(job.kind), payloadLimit(job.kind), length);
    std::fclose(in);
    if (outcome == ReadOutcome::Failed) return fail(context.console, "cannot open the input file.");
    if (outcome == ReadOutcome::TooLong) return fail(context.console, "the input file is too long.");

    std::FILE* out = context.createOutput(job.outputPath, OutputMode::Binary);
    if (out == nullptr) return fail(context.console, "cannot write the output file.");
    const bool written = writeTapeImage(out, job.kind, job.tapeName, job.start, blockBuffer, length);
    return context.finishOutput(out, written) ? 0 : fail(context.console, "cannot write the output file.");
}

}  // namespace

int runTapeTool(int argc, const char* const* argv, const RunContext& context) {
    int count = argc > 0 ? argc - 1 : 0;
    const char** arguments = argc > 0 ? const_cast<const char**>(argv + 1) : nullptr;

    option::Stats stats(optionTable, count, arguments);
    std::vector<option::Option> slots(stats.optionSlots);
    std::vector<option::Option> occurrences(stats.occurrenceSlots);
    option::Parser parse(optionTable, count, arguments, slots.data(), occurrences.data());
    if (parse.error()) return 1;

    if (count > 0) std::fputs("\n", context.console);
    std::fprintf(context.console, "%s\n\n", tapeToolBanner);

    if (count == 0 || slots[HELP].present()) {
        option::PrintUsageImplementation::OStreamWriter writer(context.console);
        option::printUsage(writer, optionTable);
        return 0;
    }

    TapeJob job = pickTapeJob(slots.data(), parse);
    return job.valid ? carryOut(job, context) : 0;
}
