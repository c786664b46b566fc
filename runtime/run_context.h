// How one run of a program reaches the world: where its messages go, how
// it opens its input, and how its outputs come into place. The programs
// run with the system's files; tests and fuzzers put memory in their place.
//
// A run creates each of its outputs, writes it and finishes it, then
// places them all at once: every output is put in place, or none is and
// whatever stood at their paths stays as it was.
#pragma once

#include <cstdio>
#include <functional>

enum class OutputMode { Binary, Text };

struct RunContext {
    std::FILE* console;
    // Opens the input for binary reading; null when it cannot.
    std::function<std::FILE*(const char* path)> openInput;
    // A stream for a new output that is to take path's place; null when it
    // cannot be created, with errno telling why. Several outputs may be
    // pending at once (up to replacementLimit of
    // output_replacement.h).
    std::function<std::FILE*(const char* path, OutputMode mode)> createOutput;
    // Closes the output stream; the output waits to be placed. Gives
    // whether keep was true and every write and the close succeeded.
    std::function<bool(std::FILE* output, bool keep)> finishOutput;
    // With keep, and when every output created since the last call was
    // finished complete, puts them all in place and gives true; otherwise
    // leaves whatever stood at their paths as it was and gives false.
    // Nothing is pending after it, and errno is as it was (or tells why a
    // rename failed). A context whose outputs need no placing (streams in
    // memory) gives keep.
    std::function<bool(bool keep)> placeOutputs = [](bool keep) { return keep; };
};

// Flushes the console; false when a write to it has failed (a full disk,
// /dev/full), with errno telling why where the flush failed, or 0. A pipe
// whose reader has gone is no failure: nobody is left to read it. A run
// checks it before placing its outputs, so that a run whose messages were
// lost places nothing.
bool consoleWritten(std::FILE* console);

// The file system, messages on console. Outputs replace their files whole
// or not at all, all of a run together (see output_replacement.h).
RunContext systemRunContext(std::FILE* console);
