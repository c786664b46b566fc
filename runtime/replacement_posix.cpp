/*
 * Puts an output in place through a temporary file beside its target, so that the final rename
 * stays within one file system. createTemporaryFile makes the file and sets its mode;
 * placeTemporary then moves it in, by exchange where the system offers one, which swapBack can
 * undo. Ending signals are held while a file and its stands flag change together.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "replacement_platform.h"

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds one mask only, so holds must not nest: a second hold would save a mask that already blocks
// the ending signals, and the release would leave them blocked.
sigset_t heldBefore;

}  // namespace

void removeFile(const char* path) { unlink(path); }

void closeDescriptor(int fd) { close(fd); }

void holdEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signalNumber : endingSignals) sigaddset(&ending, signalNumber);
    sigprocmask(SIG_BLOCK, &ending, &heldBefore);
}

void releaseEndingSignals() {
    // Keeps the errno of a call made under the hold, such as a failed mkstemp, for the caller.
    const int error = errno;
    sigprocmask(SIG_SETMASK, &heldBefore, nullptr);
    errno = error;
}

void installEndingHandlers(void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : endingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : endingSignals) {
        // A signal ignored when the program started stays ignored.
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

int createTemporaryFile(char* path, std::size_t room, const std::string& target, bool exists, unsigned mode,
                        OutputMode, volatile std::sig_atomic_t& stands) {
    std::snprintf(path, room, "%s.tmp.XXXXXX", target.c_str());
    holdEndingSignals();
    const int fd = mkstemp(path);
    if (fd >= 0) stands = 1;
    releaseEndingSignals();
    if (fd < 0) return -1;
    if (!exists) {
        // The mask can be read only by setting it, hence the second call. A mask of 022 gives mode
        // 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666u & ~static_cast<unsigned>(mask);
    }
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        close(fd);
        holdEndingSignals();
        unlink(path);
        stands = 0;
        releaseEndingSignals();
        errno = error;
        return -1;
    }
    return fd;
}

Placing placeTemporary(const char* temporary, const char* target) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) return Placing::Swapped;
    // ENOENT leads to a plain rename, as an exchange needs both names to exist.
    if (errno == ENOENT) return std::rename(temporary, target) == 0 ? Placing::Created : Placing::Failed;
    if (errno != EINVAL && errno != ENOSYS) return Placing::Failed;
#endif
    return std::rename(temporary, target) == 0 ? Placing::Replaced : Placing::Failed;
}

bool swapBack(const char* temporary, const char* target) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0;
#else
    (void)temporary;
    (void)target;
    return false;
#endif
}
