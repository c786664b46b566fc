// Fuzzes the whole conversion with both editions and checks what the
// converter promises: status 0 or -1; only "Error: " and "Warning: " lines,
// an error being the last line and leaving no song source, success
// putting one in place; a song source
// made only of its line forms; the same order list, labels and tempo words
// from both editions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_promise.h"
#include "in_memory_runs.h"
#include "module_check.h"
#include "song_source_matcher.h"

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void checkMessages(const InMemoryRun& run) {
    std::istringstream lines(run.messages);
    std::string line;
    int errors = 0;
    bool lastIsError = false;
    while (std::getline(lines, line)) {
        require(startsWith(line, "Error: ") || startsWith(line, "Warning: "), "every message is an error or a warning");
        lastIsError = startsWith(line, "Error: ");
        errors += lastIsError;
    }
    require(run.messages.empty() || run.messages.back() == '\n', "messages end with a line end");
    require(run.status == 0 || run.status == -1, "status is 0 or -1");
    if (run.status == -1) {
        require(errors == 1 && lastIsError, "a failed run ends with its one error");
        require(!run.created, "an error creates no song source");
        require(!run.kept, "a failed run puts no song source in place");
    } else {
        require(errors == 0, "a successful run prints no error");
        require(run.created && run.kept, "a successful run puts its song source in place");
        require(isSongSource(run.output), "the song source has only its line forms");
    }
}

// The lines that do not depend on the edition: all but row and marker lines.
std::string editionFreeLines(const std::string& source) {
    std::istringstream lines(source);
    std::string line, kept;
    while (std::getline(lines, line))
        if (!startsWith(line, "\tdb")) kept += line + "\n";
    return kept;
}

// Rows the song source would have; modules that declare millions of rows
// make song sources of gigabytes, which the largest-module test covers.
std::uint64_t declaredRows(const std::vector<std::uint8_t>& module) {
    const ModuleCheck checked = checkModule(ModuleImage{module.data(), module.size()});
    std::uint64_t rows = 0;
    for (const PatternLocation& pattern : checked.layout.patterns) rows += static_cast<std::uint64_t>(pattern.rowCount);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> module(data, data + size);
    if (declaredRows(module) > 20000) return -1;  // not added to the corpus
    const InMemoryRun a = convertInMemory(module, "fuzz.xm", editionA);
    const InMemoryRun b = convertInMemory(module, "fuzz.xm", editionB);
    checkMessages(a);
    checkMessages(b);
    require(a.status == b.status, "both editions accept the same modules");
    if (a.status == 0) require(editionFreeLines(a.output) == editionFreeLines(b.output), "both editions agree on order list, labels and tempo words");
    else require(a.messages == b.messages, "both editions refuse a module alike");
    return 0;
}
