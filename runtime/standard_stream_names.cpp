/*
 * Recognises "-" as a path and wraps a run context so that "-" opens or creates a stream on a
 * duplicate of a standard descriptor. The wrapped calls share one list of the output streams made
 * for "-": finishing looks a stream up there and hands any other to the base context. Placing
 * stays the base context's own, so a "-" output plays no part in it.
 */
#include "standard_stream_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A stream of its own on descriptor fd, in binary mode.
std::FILE* streamOn(int fd, const char* mode) {
#ifdef _WIN32
    const int copy = _dup(fd);
    if (copy < 0) return nullptr;
    _setmode(copy, _O_BINARY);
    std::FILE* stream = _fdopen(copy, mode);
    if (stream == nullptr) _close(copy);
#else
    const int copy = dup(fd);
    if (copy < 0) return nullptr;
    std::FILE* stream = fdopen(copy, mode);
    // fdopen owns the descriptor only once it succeeds, so a failure leaves the copy to be closed
    // here.
    if (stream == nullptr) close(copy);
#endif
    return stream;
}

}  // namespace

bool namesStandardStream(const std::string& path) { return path == "-"; }

std::string streamName(const std::string& path, bool output) {
    return namesStandardStream(path) ? (output ? "standard output" : "standard input") : path;
}

bool landsOnStandardOutput(const std::string& path) {
    if (namesStandardStream(path)) return true;
#ifdef _WIN32
    return false;
#else
    struct stat named, out;
    // Device and inode together identify a file, so a link to it matches too; a path that cannot
    // be examined gives false.
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 && named.st_dev == out.st_dev &&
           named.st_ino == out.st_ino;
#endif
}

RunContext withStandardStreams(RunContext context) {
    // The streams made for "-", which the base context knows nothing of.
    const auto own = std::make_shared<std::vector<std::FILE*>>();
    const auto openInput = context.openInput;
    context.openInput = [openInput](const char* path) {
        return namesStandardStream(path) ? streamOn(fileno(stdin), "rb") : openInput(path);
    };
    const auto createOutput = context.createOutput;
    context.createOutput = [createOutput, own](const char* path, OutputMode mode) {
        if (!namesStandardStream(path)) return createOutput(path, mode);
        std::FILE* stream = streamOn(fileno(stdout), "wb");
        if (stream != nullptr) own->push_back(stream);
        return stream;
    };
    const auto finishOutput = context.finishOutput;
    context.finishOutput = [finishOutput, own](std::FILE* stream, bool keep) {
        const auto found = std::find(own->begin(), own->end(), stream);
        if (found == own->end()) return finishOutput(stream, keep);
        // Forgotten before the close, since a later stream may be given the same address.
        own->erase(found);
        const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
        // The close comes first in the condition, so it happens even when a write failed or keep
        // is false.
        return std::fclose(stream) == 0 && written && keep;
    };
    return context;
}
