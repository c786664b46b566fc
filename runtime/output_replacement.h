// Outputs that replace a file whole or not at all. The output is written
// to a new temporary file in the folder of the file it replaces and renamed
// over it only after every byte was written and the file closed, so a run
// that fails or is killed leaves the old file as it was, and runs at the
// same time leave one complete output. A symbolic link stays and its
// target is replaced; a name that is not a regular file (a device, a FIFO)
// is written directly. A new file gets the permissions the umask gives,
// a replaced one keeps its mode. One output is pending at a time; SIGINT,
// SIGTERM and SIGHUP remove its temporary file before they end the program.
#pragma once

#include <cstdio>

#include "run_context.h"

// A stream for the output that is to take path's place; null when it
// cannot be created.
std::FILE* beginReplacement(const char* path, OutputMode mode);

// Closes the stream begun by beginReplacement; with keep, and when the
// close succeeded, puts the output in place. Gives whether it is in place.
bool finishReplacement(std::FILE* stream, bool keep);
