#include "tape_tool.h"

#include <cstdio>
#include <vector>

#include "option_table.h"
#include "tape_job.h"

namespace {

constexpr const char* bannerLine = "  cassforge ver.0.1 by Korvel Tools (" __DATE__ ")";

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

int fail(std::ostream& console, const char* message) {
    console << "  error: " << message << "\n";
    return 1;
}

BlockBuffer blockBuffer;

int carryOut(const TapeJob& job, std::ostream& console, const TapeFiles& files) {
    std::FILE* in = files.openInput(job.inputPath);
    if (in == nullptr) return fail(console, "cannot open the input file.");
    std::size_t length = 0;
    ReadOutcome outcome = readPayload(in, blockBuffer.bytes + payloadOffset(job.kind), payloadLimit(job.kind), length);
    std::fclose(in);
    if (outcome == ReadOutcome::Failed) return fail(console, "cannot open the input file.");
    if (outcome == ReadOutcome::TooLong) return fail(console, "the input file is too long.");

    std::FILE* out = files.createOutput(job.outputPath);
    if (out == nullptr) return fail(console, "cannot write the output file.");
    bool written = writeTapeImage(out, job.kind, job.tapeName, job.start, blockBuffer, length);
    if (std::fclose(out) != 0) written = false;
    return written ? 0 : fail(console, "cannot write the output file.");
}

}  // namespace

TapeFiles systemFiles() {
    return {[](const char* path) { return std::fopen(path, "rb"); },
            [](const char* path) { return std::fopen(path, "wb"); }};
}

int runTapeTool(int argc, const char** argv, std::ostream& console, const TapeFiles& files) {
    int count = argc > 0 ? argc - 1 : 0;
    const char** arguments = argc > 0 ? argv + 1 : nullptr;

    option::Stats stats(optionTable, count, arguments);
    std::vector<option::Option> slots(stats.optionSlots);
    std::vector<option::Option> occurrences(stats.occurrenceSlots);
    option::Parser parse(optionTable, count, arguments, slots.data(), occurrences.data());
    if (parse.error()) return 1;

    if (count > 0) console << "\n";
    console << bannerLine << "\n\n";

    if (count == 0 || slots[HELP].present()) {
        option::PrintUsageImplementation::OStreamWriter writer(console);
        option::printUsage(writer, optionTable);
        return 0;
    }

    TapeJob job = pickTapeJob(slots.data(), parse);
    return job.valid ? carryOut(job, console, files) : 0;
}
