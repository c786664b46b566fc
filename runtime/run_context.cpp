#include "run_context.h"

#include <sys/stat.h>

#include <cerrno>

#include "output_replacement.h"

bool consoleWritten(std::FILE* console) {
    errno = 0;
    if (std::fflush(console) == 0 && std::ferror(console) == 0) return true;
    const int error = errno;
    // A pipe fails only when its reader has gone, and a reader that has
    // gone needs nothing more.
    struct stat status;
    const int fd = fileno(console);
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) return true;
#ifdef S_ISSOCK
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) return true;
#endif
    errno = error;
    return false;
}

RunContext systemRunContext(std::FILE* console) {
    return {console, [](const char* path) { return std::fopen(path, "rb"); }, beginReplacement, stageReplacement,
            placeReplacements};
}
