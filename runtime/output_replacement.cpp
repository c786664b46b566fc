#include "output_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "link_target.h"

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

#ifdef _WIN32
constexpr int endingSignals[] = {SIGINT, SIGTERM};
#else
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif

void removeFile(const char* path) {
#ifdef _WIN32
    _unlink(path);
#else
    unlink(path);
#endif
}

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

// The ending signals held back while a temporary file comes or goes, so
// that the handler never misses one that stands nor removes a name that
// another run may have taken since.
struct HeldSignals {
#ifndef _WIN32
    sigset_t previous;
#endif
};

HeldSignals holdEndingSignals() {
    HeldSignals held{};
#ifndef _WIN32
    sigset_t ending;
    sigemptyset(&ending);
    for (int signalNumber : endingSignals) sigaddset(&ending, signalNumber);
    sigprocmask(SIG_BLOCK, &ending, &held.previous);
#endif
    return held;
}

void releaseEndingSignals(const HeldSignals& held) {
#ifndef _WIN32
    const int error = errno;
    sigprocmask(SIG_SETMASK, &held.previous, nullptr);
    errno = error;
#else
    (void)held;
#endif
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(removeTemporariesAtExit);
#ifdef _WIN32
    for (int signalNumber : endingSignals) signal(signalNumber, removeTemporariesAndEnd);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : endingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : endingSignals) {
        // A signal ignored when the program started stays ignored.
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
#endif
}

void closeDescriptor(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

// Removes slot k's temporary file; errno stays as it was.
void dropTemporary(int k) {
    const int error = errno;
    const HeldSignals held = holdEndingSignals();
    if (temporaryStands[k]) removeFile(temporaryPaths[k]);
    temporaryStands[k] = 0;
    releaseEndingSignals(held);
    errno = error;
}

// Creates slot k's temporary file beside target, named after it, with the
// permissions an existing target has or else those a new file gets; gives
// its descriptor, or -1 with errno set.
int createTemporary(int k, const std::string& target, bool exists, unsigned mode, OutputMode outputMode) {
    char* path = temporaryPaths[k];
    if (target.size() + 24 >= pathRoom) {
        errno = ENAMETOOLONG;
        return -1;
    }
#ifdef _WIN32
    const int flags = O_WRONLY | O_CREAT | O_EXCL | (outputMode == OutputMode::Text ? O_TEXT : O_BINARY);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(path, pathRoom, "%s.tmp.%d-%u", target.c_str(), _getpid(), counter++);
        const int fd = _open(path, flags, _S_IREAD | _S_IWRITE);
        if (fd >= 0) temporaryStands[k] = 1;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    (void)exists;
    (void)mode;
    return -1;
#else
    (void)outputMode;
    std::snprintf(path, pathRoom, "%s.tmp.XXXXXX", target.c_str());
    const HeldSignals held = holdEndingSignals();
    const int fd = mkstemp(path);
    if (fd >= 0) temporaryStands[k] = 1;
    releaseEndingSignals(held);
    if (fd < 0) return -1;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666u & ~static_cast<unsigned>(mask);
    }
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        close(fd);
        dropTemporary(k);
        errno = error;
        return -1;
    }
    return fd;
#endif
}

bool replaceFile(const char* temporary, const char* target) {
#ifdef _WIN32
    return MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(temporary, target) == 0;
#endif
}

// How an output came to its file, and so how it is undone.
enum class Placing { NotTried, Failed, Swapped, Created, Replaced };

// Puts slot k's temporary file at its target. Where the system swaps two
// names at once, an existing target is swapped with the temporary file,
// whose name then holds the old file until the run is through, and a
// missing target is created; elsewhere the target is replaced outright.
Placing placeTemporary(int k) {
    const char* temporary = temporaryPaths[k];
    const char* target = outputs[k].target.c_str();
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) return Placing::Swapped;
    if (errno == ENOENT) return replaceFile(temporary, target) ? Placing::Created : Placing::Failed;
    if (errno != EINVAL && errno != ENOSYS) return Placing::Failed;
#endif
    return replaceFile(temporary, target) ? Placing::Replaced : Placing::Failed;
}

// Ends slot k's placing: undoes it where the run failed and it can be
// undone (the old file swapped back, a created file removed), then removes
// the temporary file's name where it still holds the new output or, after
// a swap that stands, the old file.
void endPlacing(int k, Placing placing, bool runPlaced) {
    const char* temporary = temporaryPaths[k];
    bool nameHoldsAFileToRemove = placing == Placing::NotTried || placing == Placing::Failed;
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (placing == Placing::Swapped)
        nameHoldsAFileToRemove =
            runPlaced || renameat2(AT_FDCWD, temporary, AT_FDCWD, outputs[k].target.c_str(), RENAME_EXCHANGE) == 0;
#endif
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
    const HeldSignals held = holdEndingSignals();
    Placing placed[replacementLimit] = {};
    for (int k = 0; placing && k < replacementLimit; ++k) {
        if (!outputs[k].inUse || !temporaryStands[k]) continue;
        placed[k] = placeTemporary(k);
        if (placed[k] != Placing::Failed) continue;
        placing = false;
        error = errno;
    }
    // Undone in the reverse order, so that every file gets back what it held.
    for (int k = replacementLimit - 1; k >= 0; --k) {
        if (outputs[k].inUse && temporaryStands[k]) endPlacing(k, placed[k], placing);
        outputs[k] = PendingOutput{};
    }
    releaseEndingSignals(held);
    runFailed = false;
    errno = error;
    return placing;
}
