// korvelplay run in memory as the other programs are: its report into
// messages, its errors into errors, its input the given bytes and its
// outputs the in-memory context's, faults included.
#pragma once

#include "in_memory_runs.h"

// korvelplay with args after the program name.
InMemoryRun korvelplayInMemory(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                               OutputFault fault = {});
