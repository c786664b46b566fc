/*
 * Turns inotify events on a folder into a yes or no about one file in it, with fd at -1 turning
 * the later calls into no-ops.
 */
#include "file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

FileWatch startFileWatch(const std::string& path) {
    FileWatch watch;
    const std::size_t slash = path.find_last_of('/');
    // "song.xm" gives ".", "/song.xm" gives "/" and "a/song.xm" gives "a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    watch.name = slash == std::string::npos ? path : path.substr(slash + 1);
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd >= 0 && inotify_add_watch(watch.fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        close(watch.fd);
        watch.fd = -1;
    }
    return watch;
}

bool fileChanged(FileWatch& watch, int milliseconds) {
    if (watch.fd < 0) return false;
    bool changed = false;
    // Only the first poll waits; later passes use 0 and drain what is queued, so one save's
    // several events give one true.
    for (int wait = milliseconds;; wait = 0) {
        pollfd ready{watch.fd, POLLIN, 0};
        if (poll(&ready, 1, wait) <= 0) return changed;
        alignas(inotify_event) char events[4096];
        const ssize_t got = read(watch.fd, events, sizeof events);
        if (got <= 0) return changed;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            const char* name = events + at + sizeof event;
            // The name is padded with nulls up to len, so strnlen finds its real end; len is 0 for
            // events on the folder itself.
            if (event.len > 0 && watch.name == std::string(name, strnlen(name, event.len))) changed = true;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

void stopFileWatch(FileWatch& watch) {
    if (watch.fd >= 0) close(watch.fd);
    // A second stop then cannot close a descriptor number since reused.
    watch.fd = -1;
}
