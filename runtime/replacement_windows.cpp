/*
 * Gives Windows the same temporary-file operations through the C runtime and MoveFileExA. There is
 * no exchange here, so placeTemporary reports only Replaced or Failed, and swapBack gives false.
 */
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "replacement_platform.h"

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM};

}  // namespace

void removeFile(const char* path) { _unlink(path); }

void closeDescriptor(int fd) { _close(fd); }

// Windows delivers a signal on a thread of its own and has nothing to hold
// it back with.
void holdEndingSignals() {}
void releaseEndingSignals() {}

void installEndingHandlers(void (*handler)(int)) {
    for (int signalNumber : endingSignals) std::signal(signalNumber, handler);
}

int createTemporaryFile(char* path, std::size_t room, const std::string& target, bool, unsigned, OutputMode outputMode,
                        volatile std::sig_atomic_t& stands) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | (outputMode == OutputMode::Text ? O_TEXT : O_BINARY);
    // Counts on across calls, so that one process does not repeat its names, while the process id
    // tells processes apart: process 812 tries "out.tap.tmp.812-0", then "out.tap.tmp.812-1".
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(path, room, "%s.tmp.%d-%u", target.c_str(), _getpid(), counter++);
        const int fd = _open(path, flags, _S_IREAD | _S_IWRITE);
        if (fd >= 0) stands = 1;
        // Only a name already taken is worth another try; O_EXCL makes _open fail on one instead
        // of opening it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

Placing placeTemporary(const char* temporary, const char* target) {
    return MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0 ? Placing::Replaced : Placing::Failed;
}

bool swapBack(const char*, const char*) { return false; }
