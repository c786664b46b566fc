// How one run of a program reaches the world: where its messages go, how
// it opens its input, and how its output comes into place. The programs
// run with the system's files; tests and fuzzers put memory in their place.
#pragma once

#include <cstdio>
#include <functional>

enum class OutputMode { Binary, Text };

struct RunContext {
    std::FILE* console;
    // Opens the input for binary reading; null when it cannot.
    std::function<std::FILE*(const char* path)> openInput;
    // A stream for the output that is to take path's place; null when it
    // cannot be created.
    std::function<std::FILE*(const char* path, OutputMode mode)> createOutput;
    // Closes the output stream. With keep, and when every write and the
    // close succeeded, puts the output in place and gives true; otherwise
    // leaves whatever stood at the path as it was and gives false.
    std::function<bool(std::FILE* output, bool keep)> finishOutput;
};

// The file system, messages on console. Outputs replace their files whole
// or not at all (see output_replacement.h).
RunContext systemRunContext(std::FILE* console);
