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

namespace {

// The one pending output. The signal handler reads temporaryPath, so it is
// a plain array written before pending is set.
struct PendingOutput {
    std::FILE* stream = nullptr;
    bool direct = false;  // written to the named file itself
    std::string target;   // the file the output replaces
    char temporaryPath[4096] = {};
};

PendingOutput pendingOutput;
volatile sig_atomic_t pending = 0;

#ifdef _WIN32
constexpr int endingSignals[] = {SIGINT, SIGTERM};
#else
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

void removeFile(const char* path) {
#ifdef _WIN32
    _unlink(path);
#else
    unlink(path);
#endif
}

// Removing a file is safe in a signal handler.
extern "C" void removeTemporaryAndEnd(int signalNumber) {
    if (pending) removeFile(pendingOutput.temporaryPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void installSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signalNumber : endingSignals) {
#ifndef _WIN32
        // A signal ignored when the program started stays ignored.
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
#endif
        signal(signalNumber, removeTemporaryAndEnd);
    }
}

#ifndef _WIN32
// The folder part of path, separator included; empty for a bare name.
std::string folderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/') --end;
    return path.substr(0, end);
}
#endif

// The file a path finally names: the target of a symbolic link, followed
// link by link (a relative target counts from the link's folder).
std::string resolvedTarget(const char* path) {
    std::string target = path;
#ifndef _WIN32
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), &link[0], link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) break;
        link.resize(static_cast<std::size_t>(length));
        target = link[0] == '/' ? link : folderOf(target) + link;
    }
#endif
    return target;
}

// Creates a new file beside target, named after it, with the permissions
// an existing target has or else those a new file gets; gives its
// descriptor, or -1.
int createTemporary(const std::string& target, bool exists, unsigned mode, OutputMode outputMode) {
    const std::string stem = target + ".tmp";
    if (stem.size() + 16 >= sizeof pendingOutput.temporaryPath) return -1;
#ifdef _WIN32
    const int flags = O_WRONLY | O_CREAT | O_EXCL | (outputMode == OutputMode::Text ? O_TEXT : O_BINARY);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(pendingOutput.temporaryPath, sizeof pendingOutput.temporaryPath, "%s.%d-%u", stem.c_str(),
                      _getpid(), counter++);
        const int fd = _open(pendingOutput.temporaryPath, flags, _S_IREAD | _S_IWRITE);
        if (fd >= 0) pending = 1;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    (void)exists;
    (void)mode;
    return -1;
#else
    (void)outputMode;
    std::snprintf(pendingOutput.temporaryPath, sizeof pendingOutput.temporaryPath, "%s.XXXXXX", stem.c_str());
    const int fd = mkstemp(pendingOutput.temporaryPath);
    if (fd < 0) return -1;
    pending = 1;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666u & ~static_cast<unsigned>(mask);
    }
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        close(fd);
        removeFile(pendingOutput.temporaryPath);
        pending = 0;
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

}  // namespace

std::FILE* beginReplacement(const char* path, OutputMode mode) {
    if (pendingOutput.stream != nullptr) return nullptr;
    const char* streamMode = mode == OutputMode::Text ? "w" : "wb";
    const std::string target = resolvedTarget(path);
    struct stat status;
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        pendingOutput.stream = std::fopen(path, streamMode);
        pendingOutput.direct = true;
        return pendingOutput.stream;
    }
    installSignalHandlers();
    const int fd = createTemporary(target, exists, exists ? static_cast<unsigned>(status.st_mode & 07777) : 0,
                                   mode);
    if (fd < 0) return nullptr;
    pendingOutput.target = target;
    pendingOutput.direct = false;
    pendingOutput.stream = fdopen(fd, streamMode);
    if (pendingOutput.stream == nullptr) {
#ifdef _WIN32
        _close(fd);
#else
        close(fd);
#endif
        removeFile(pendingOutput.temporaryPath);
        pending = 0;
    }
    return pendingOutput.stream;
}

bool finishReplacement(std::FILE* stream, bool keep) {
    if (stream == nullptr || stream != pendingOutput.stream) return false;
    pendingOutput.stream = nullptr;
    const bool closed = std::fclose(stream) == 0;
    if (pendingOutput.direct) return keep && closed;
    const bool placed = keep && closed && replaceFile(pendingOutput.temporaryPath, pendingOutput.target.c_str());
    if (!placed) removeFile(pendingOutput.temporaryPath);
    pending = 0;
    return placed;
}
