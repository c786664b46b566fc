// Outputs that replace their files whole or not at all, together. Each
// output of a run is written to a new temporary file in the folder of the
// file it replaces, NAME.tmp.XXXXXX, and closed there: it is staged. Only
// when every output of the run is staged complete are they all renamed
// over their files; a run that fails or is stopped leaves every old file
// as it was and no temporary file, and runs at the same time leave one
// complete output each. A symbolic link stays and the file it finally
// names is replaced; a link loop is refused. A name that is not a regular
// file (a device, a FIFO) is written directly and has nothing to undo. A
// new file gets the permissions the umask gives, a replaced one keeps its
// mode.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (on Windows SIGINT and SIGTERM)
// remove every temporary file of the run, then end the program as the
// signal does; a signal ignored when the first output begins stays
// ignored. SIGXFSZ is ignored, so that a write past the file size limit
// fails with EFBIG and the run reports it. An exit without placing the
// outputs removes their temporary files too.
#pragma once

#include <cstdio>

#include "run_context.h"

// How many outputs may be pending at once: enough for a piano roll of many
// pages beside the audio and the tape. A staged output holds no open file,
// only its temporary file's name.
constexpr int replacementLimit = 1024;

// A stream for a new output that is to take path's place; null when it
// cannot be created, with errno telling why (ELOOP for a link loop, EMFILE
// past replacementLimit). A failure here makes the run's placing fail.
std::FILE* beginReplacement(const char* path, OutputMode mode);

// Closes the stream begun by beginReplacement and stages its output.
// Gives whether keep was true and every write and the close succeeded;
// when not, the run's placing fails.
bool stageReplacement(std::FILE* stream, bool keep);

// Ends the run's outputs: with keep, when every output begun since the
// last call was staged complete, renames each over its file in the order
// they were begun and gives true. Otherwise removes the temporary files
// and gives false. When a rename fails, the outputs placed before it are
// undone where the system can swap two names at once (Linux): each old
// file is swapped back, each file that did not exist is removed; elsewhere
// they stay placed. The ending signals wait while the renames run, so that
// a stopped run places all its outputs or none. Nothing is pending after.
// errno stays as it was, so that it still tells why an output failed,
// except after a failed rename, which it then tells.
bool placeReplacements(bool keep);
