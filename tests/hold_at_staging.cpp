// Preloaded into a program by the tests of stopped runs: the close of the
// program's first temporary output (a file named NAME.tmp.XXXXXX) waits
// until the test lets it go, so that the test acts while the output is
// written in part beside the old file. The descriptor in KORVEL_HOLD_FD
// is a socket whose other end the test holds: one byte written says the
// program is held, one byte read (or the end of the socket) lets it go
// on. Without the variable, fclose is the system's.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool namesTemporaryOutput(std::FILE* stream) {
    const int fd = fileno(stream);
    if (fd < 0) return false;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char name[4096];
    const ssize_t length = readlink(link.c_str(), name, sizeof name - 1);
    if (length <= 0) return false;
    name[length] = '\0';
    return std::strstr(name, ".tmp.") != nullptr;
}

}  // namespace

extern "C" int fclose(std::FILE* stream) {
    using Close = int (*)(std::FILE*);
    static const Close systemClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
    static bool held = false;
    const char* hold = std::getenv("KORVEL_HOLD_FD");
    if (hold != nullptr && !held && namesTemporaryOutput(stream)) {
        held = true;
        const int fd = std::atoi(hold);
        char byte = 'h';
        if (write(fd, &byte, 1) == 1) (void)!read(fd, &byte, 1);
    }
    return systemClose(stream);
}
