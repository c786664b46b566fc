// Whole runs of both programs in memory, for tests, fuzzers and benchmarks:
// the input bytes go in, the messages, exit status and output bytes come
// out. Both programs take the same run context; here its console is a
// memory stream, its input the given bytes, and its output a stream that
// can be made to fail its k-th write or its close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edition_profile.h"
#include "run_context.h"

struct OutputFault {
    int failingWrite = -1;  // 0-based index of the write to the stream that fails; -1 for none
    bool failingClose = false;
};

struct InMemoryRun {
    int status = 0;
    std::string messages;
    bool created = false;  // the output was created
    bool kept = false;     // and put in place
    std::string output;    // what reached it
    int writes = 0;        // write calls the output saw (each one when faulting)
};

// The converter on module bytes that stand at path.
InMemoryRun convertInMemory(const std::vector<std::uint8_t>& module, const char* path, const EditionProfile& profile,
                            OutputFault fault = {});

// cassforge with args after the program name; every input path opens the
// given bytes except those beginning "missing", which do not open.
InMemoryRun tapeToolInMemory(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                             OutputFault fault = {});
