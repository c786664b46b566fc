#include "file_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link_target.h"

namespace {

// A folder on the way to a file is watched for its names coming and going
// and for itself; a file's folder for writes too. One folder may be both.
constexpr std::uint32_t folderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t fileEvents = folderEvents | IN_CLOSE_WRITE;

// The folder path is in and its last name: "a/b" gives "a" and "b", "b"
// gives "." and "b", "/b" gives "/" and "b". False where there is no such
// name to watch for ("/", ".", "a/..").
bool split(const std::string& path, std::string& folder, std::string& name) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    name = path.substr(start, end - start);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return !name.empty() && name != "." && name != "..";
}

bool sameFiles(const std::vector<WatchedName>& before, const std::vector<WatchedName>& after) {
    std::vector<const WatchedName*> files[2];
    for (const WatchedName& name : before)
        if (name.file) files[0].push_back(&name);
    for (const WatchedName& name : after)
        if (name.file) files[1].push_back(&name);
    if (files[0].size() != files[1].size()) return false;
    for (std::size_t k = 0; k < files[0].size(); ++k)
        if (files[0][k]->watch != files[1][k]->watch || files[0][k]->folder != files[1][k]->folder ||
            files[0][k]->name != files[1][k]->name)
            return false;
    return true;
}

// Watches the folders of the song and of its link's target, each for its
// file, and the folder above each for it; where a folder is missing, the
// nearest one above it that is there, for the way down. Gives true when a
// file's folder is watched anew (made again, or the link leads elsewhere)
// and the song is there: a change that came while no watch could see it.
bool rewatch(FileWatch& watch) {
    std::vector<std::string> files{watch.path};
    std::string target;
    if (linkTarget(watch.path.c_str(), target) && target != watch.path) files.push_back(target);
    std::vector<WatchedName> names;
    int refused = 0;  // why the song's own folder could not be watched
    for (const std::string& file : files) {
        std::string folder, name;
        bool isFile = true;
        for (bool more = split(file, folder, name); more;) {
            const int number =
                inotify_add_watch(watch.fd, folder.c_str(), (isFile ? fileEvents : folderEvents) | IN_MASK_ADD);
            if (number < 0 && names.empty() && refused == 0) refused = errno;
            if (number >= 0 || isFile) names.push_back({folder, name, number, isFile});
            if (number >= 0 && !isFile) break;
            isFile = false;
            const std::string below = folder;
            more = split(below, folder, name);
        }
    }
    for (const WatchedName& old : watch.names) {
        bool kept = old.watch < 0;
        for (const WatchedName& name : names) kept = kept || name.watch == old.watch;
        if (!kept) inotify_rm_watch(watch.fd, old.watch);
    }
    const bool moved = !sameFiles(watch.names, names);
    watch.names = std::move(names);
    errno = refused;
    struct stat status;
    return moved && stat(watch.path.c_str(), &status) == 0;
}

}  // namespace

FileWatch startFileWatch(const std::string& path) {
    FileWatch watch;
    watch.path = path;
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd < 0) return watch;
    rewatch(watch);
    if (watch.names.empty() || watch.names.front().watch < 0) {
        const int why = errno != 0 ? errno : ENOENT;
        stopFileWatch(watch);
        errno = why;
    }
    return watch;
}

bool fileChanged(FileWatch& watch, int milliseconds) {
    if (watch.fd < 0) return false;
    bool changed = false;
    for (int wait = milliseconds;; wait = 0) {
        pollfd ready{watch.fd, POLLIN, 0};
        if (poll(&ready, 1, wait) <= 0) return changed;
        alignas(inotify_event) char events[4096];
        const ssize_t got = read(watch.fd, events, sizeof events);
        if (got <= 0) return changed;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            const char* text = events + at + sizeof event;
            const std::string name(text, strnlen(text, event.len));
            at += static_cast<ssize_t>(sizeof event + event.len);
            bool moved = (event.mask & IN_Q_OVERFLOW) != 0;  // events were lost
            changed = changed || moved;
            for (const WatchedName& watched : watch.names) {
                if (watched.watch != event.wd) continue;
                if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) moved = true;
                if (watched.name != name) continue;
                if (watched.file && (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) changed = true;
                if ((event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0) moved = true;
            }
            // A folder or a link on the way may lead elsewhere now; the
            // events after this one are taken as the new watches see them.
            if (moved && rewatch(watch)) changed = true;
        }
    }
}

void stopFileWatch(FileWatch& watch) {
    if (watch.fd >= 0) close(watch.fd);
    watch.fd = -1;
    watch.names.clear();
}

std::FILE* openSavedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    std::FILE* stream = nullptr;
    if (fstat(fd, &status) == 0) {
        if (!S_ISREG(status.st_mode))
            errno = 0;
        else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
            stream = fdopen(fd, "rb");
    }
    if (stream == nullptr) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return stream;
}
