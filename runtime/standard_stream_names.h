// "-" as a path: standard input where a program reads, standard output
// where it writes, for korvelplay and korvelarrange (cassforge reads "-"
// as a file's name). A program whose audio or module goes to standard
// output prints its report on standard error, as audio tools do.
#pragma once

#include <string>

#include "run_context.h"

// Whether path is "-".
bool namesStandardStream(const std::string& path);

// How a message names path: "standard input" or "standard output" for "-".
std::string streamName(const std::string& path, bool output);

// Whether an output at path lands on standard output: "-", or the file
// standard output already writes (-o /dev/stdout).
bool landsOnStandardOutput(const std::string& path);

// context with "-" opened as standard input and created as standard output:
// written straight through, with nothing to place. Each is a stream of its
// own on the same file, so that closing it leaves the standard stream open.
RunContext withStandardStreams(RunContext context);
