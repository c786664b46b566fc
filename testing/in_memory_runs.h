// Whole runs of both programs in memory, for tests, fuzzers and benchmarks:
// the input bytes go in, the messages, exit status and output bytes come
// out. Both programs take the same run context; here its console is a
// memory stream, its input the given bytes, and its outputs streams that
// can be made to fail their k-th write or their close, placed all at once
// or not at all as the system's outputs are.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "edition_profile.h"
#include "run_context.h"

struct OutputFault {
    int failingWrite = -1;  // 0-based index of the write to the stream that fails; -1 for none
    bool failingClose = false;
    std::string path;       // the output it strikes; empty for every output
};

struct InMemoryRun {
    int status = 0;
    std::string messages;
    bool created = false;  // an output was created
    bool kept = false;     // and the run's outputs were put in place
    std::string output;    // what reached the last output finished, placed or not
    int writes = 0;        // write calls the outputs saw (each one when faulting)
    std::map<std::string, std::string> placed;  // the outputs put in place, by path
    std::string errors;    // what a program with a stream of its own for errors printed there
};

struct StagedOutput;

// A run context over memory for one run, which fills run: messages into a
// memory stream; every input path but those beginning "missing" opens
// input; an output in a folder named "missing" cannot be created (ENOENT),
// every other one is a stream into memory. Where a write is to fail, the
// stream is unbuffered so that every write of the program reaches it.
struct InMemoryContext {
    InMemoryContext(InMemoryRun& run, const std::vector<std::uint8_t>& input, OutputFault fault = {});
    ~InMemoryContext();
    InMemoryContext(const InMemoryContext&) = delete;
    InMemoryContext& operator=(const InMemoryContext&) = delete;

    std::string messages() { return console.text(); }

    ConsoleCapture console;
    RunContext context;
    std::vector<std::unique_ptr<StagedOutput>> staged;  // the outputs since the last placing
    bool runFailed = false;                            // one of them failed
};

// The converter on module bytes that stand at path.
InMemoryRun convertInMemory(const std::vector<std::uint8_t>& module, const char* path, const EditionProfile& profile,
                            OutputFault fault = {});

// cassforge with args after the program name; every input path opens the
// given bytes except those beginning "missing", which do not open.
InMemoryRun tapeToolInMemory(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                             OutputFault fault = {});
