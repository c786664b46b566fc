// What outputs that replace their files need from the system, one half
// for POSIX systems (replacement_posix.cpp) and one for Windows
// (replacement_windows.cpp); the build takes one. output_replacement.cpp
// holds what both share.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

#include "run_context.h"

// Removes a file by name; safe in a signal handler.
void removeFile(const char* path);

void closeDescriptor(int fd);

// Holds back the signals that end the program, so that a temporary file
// comes or goes between two of them; released as they stood before, with
// errno kept. Calls do not nest.
void holdEndingSignals();
void releaseEndingSignals();

// Makes handler the action of each ending signal that is not ignored, and
// ignores SIGXFSZ where there is one.
void installEndingHandlers(void (*handler)(int));

// Creates a new temporary file beside target, named after it, into path
// (room bytes); stands is set while the file exists, with the ending
// signals held. It gets the permissions mode of an existing target, or
// those a new file gets. Gives its descriptor, or -1 with errno set.
int createTemporaryFile(char* path, std::size_t room, const std::string& target, bool exists, unsigned mode,
                        OutputMode outputMode, volatile std::sig_atomic_t& stands);

// How an output came to its file, and so how it is undone.
enum class Placing { NotTried, Failed, Swapped, Created, Replaced };

// Puts the temporary file at target. Where the system swaps two names at
// once, an existing target is swapped with the temporary file, whose name
// then holds the old file until the run is through, and a missing target
// is created; elsewhere the target is replaced outright.
Placing placeTemporary(const char* temporary, const char* target);

// Swaps a swapped output back; false where it could not be.
bool swapBack(const char* temporary, const char* target);
