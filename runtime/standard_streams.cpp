/*
 * Walks descriptors 0 to 2 upwards, so that each gap is the lowest free number when open fills it;
 * does nothing on Windows.
 */
#include "standard_streams.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

void prepareStandardStreams() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) _exit(127);
    }
    signal(SIGPIPE, SIG_IGN);
#endif
}
