#include "output_replacement.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link_target.h"
#include "replacement_platform.h"

namespace {

// An output between beginReplacement and placeReplacements.
struct PendingOutput {
    bool inUse = false;
    std::FILE* stream = nullptr;  // open until the output is staged
    bool direct = false;          // written to the named file itself
    bool complete = false;        // staged with keep, every write and the close successful
    std::string target;           // the file it replaces
};

PendingOutput outputs[replacementLimit];

// The temporary files, for the signal handler: a path is whole before its
// flag is set and stays so until the flag is cleared.
constexpr std::size_t pathRoom = 4096;
char temporaryPaths[replacementLimit][pathRoom];
volatile sig_atomic_t temporaryStands[replacementLimit];

// An output of this run could not be begun or was staged incomplete.
bool runFailed = false;

// Async-signal-safe: flags and unlink only.
void removeTemporaries() {
    for (int k = 0; k < replacementLimit; ++k) {
        if (!temporaryStands[k]) continue;
        removeFile(temporaryPaths[k]);
        temporaryStands[k] = 0;
    }
}

extern "C" void removeTemporariesAndEnd(int signalNumber) {
    removeTemporaries();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);  // delivered as the handler returns
}

extern "C" void removeTemporariesAtExit() { removeTemporaries(); }

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(removeTemporariesAtExit);
    installEndingHandlers(removeTemporariesAndEnd);
}

// Removes slot k's temporary file; errno stays as it was.
void dropTemporary(int k) {
    const int error = errno;
    holdEndingSignals();
    if (temporaryStands[k]) removeFile(temporaryPaths[k]);
    temporaryStands[k] = 0;
    releaseEndingSignals();
    errno = error;
}

// Creates slot k's temporary file beside target, named after it, with the
// permissions an existing target has or else those a new file gets; gives
// its descriptor, or -1 with errno set.
int createTemporary(int k, const std::string& target, bool exists, unsigned mode, OutputMode outputMode) {
    if (target.size() + 24 >= pathRoom) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return createTemporaryFile(temporaryPaths[k], pathRoom, target, exists, mode, outputMode, temporaryStands[k]);
}

// Ends slot k's placing: undoes it where the run failed and it can be
// undone (the old file swapped back, a created file removed), then removes
// the temporary file's name where it still holds the new output or, after
// a swap that stands, the old file.
void endPlacing(int k, Placing placing, bool runPlaced) {
    const char* temporary = temporaryPaths[k];
    bool nameHoldsAFileToRemove = placing == Placing::NotTried || placing == Placing::Failed;
    if (placing == Placing::Swapped) nameHoldsAFileToRemove = runPlaced || swapBack(temporary, outputs[k].target.c_str());
    if (placing == Placing::Created && !runPlaced) removeFile(outputs[k].target.c_str());
    if (nameHoldsAFileToRemove) removeFile(temporary);
    temporaryStands[k] = 0;
}

int freeSlot() {
    for (int k = 0; k < replacementLimit; ++k)
        if (!outputs[k].inUse) return k;
    return -1;
}

int slotOf(const std::FILE* stream) {
    for (int k = 0; k < replacementLimit; ++k)
        if (stream != nullptr && outputs[k].inUse && outputs[k].stream == stream) return k;
    return -1;
}

std::FILE* failBeginning() {
    runFailed = true;
    return nullptr;
}

}  // namespace

std::FILE* beginReplacement(const char* path, OutputMode mode) {
    installHandlers();
    const int k = freeSlot();
    if (k < 0) {
        errno = EMFILE;
        return failBeginning();
    }
    const char* streamMode = mode == OutputMode::Text ? "w" : "wb";
    PendingOutput& output = outputs[k];
    // A device, a FIFO, a pipe or a terminal (/dev/stdout, /dev/fd/N) is
    // written directly; the system follows the links to it, including
    // those of /proc that name no file.
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        std::FILE* stream = std::fopen(path, streamMode);
        if (stream == nullptr) return failBeginning();
        output = {true, stream, true, false, path};
        return stream;
    }
    std::string target;
    if (!linkTarget(path, target)) return failBeginning();
    const bool exists = stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return failBeginning();
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return failBeginning();
    }
    const int fd = createTemporary(k, target, exists, exists ? static_cast<unsigned>(status.st_mode & 07777) : 0,
                                   mode);
    if (fd < 0) return failBeginning();
    std::FILE* stream = fdopen(fd, streamMode);
    if (stream == nullptr) {
        const int error = errno;
        closeDescriptor(fd);
        dropTemporary(k);
        errno = error;
        return failBeginning();
    }
    output = {true, stream, false, false, target};
    return stream;
}

bool stageReplacement(std::FILE* stream, bool keep) {
    const int k = slotOf(stream);
    if (k < 0) {
        runFailed = true;
        return false;
    }
    PendingOutput& output = outputs[k];
    output.stream = nullptr;
    const bool written = std::ferror(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    output.complete = keep && written && closed;
    if (!output.complete) {
        runFailed = true;
        dropTemporary(k);
    }
    return output.complete;
}

bool placeReplacements(bool keep) {
    int error = errno;
    bool placing = keep && !runFailed;
    for (PendingOutput& output : outputs) {
        if (!output.inUse) continue;
        if (output.stream != nullptr) std::fclose(output.stream);
        if (output.stream != nullptr || !output.complete) placing = false;
    }
    holdEndingSignals();
    Placing placed[replacementLimit] = {};
    for (int k = 0; placing && k < replacementLimit; ++k) {
        if (!outputs[k].inUse || !temporaryStands[k]) continue;
        placed[k] = placeTemporary(temporaryPaths[k], outputs[k].target.c_str());
        if (placed[k] != Placing::Failed) continue;
        placing = false;
        error = errno;
    }
    // Undone in the reverse order, so that every file gets back what it held.
    for (int k = replacementLimit - 1; k >= 0; --k) {
        if (outputs[k].inUse && temporaryStands[k]) endPlacing(k, placed[k], placing);
        outputs[k] = PendingOutput{};
    }
    releaseEndingSignals();
    runFailed = false;
    errno = error;
    return placing;
}
