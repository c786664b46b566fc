// One whole run of cassforge: scan the arguments, print the banner and the
// help, read the input and write the tape image. Gives the exit status.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>

// How a run opens its input for binary reading and creates its output for
// binary writing; each gives null where it cannot.
struct TapeFiles {
    std::function<std::FILE*(const char* path)> openInput;
    std::function<std::FILE*(const char* path)> createOutput;
};

// The files of the file system.
TapeFiles systemFiles();

int runTapeTool(int argc, const char** argv, std::ostream& console, const TapeFiles& files);
