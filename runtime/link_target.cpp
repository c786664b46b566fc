#include "link_target.h"

#include <sys/stat.h>

#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// As many links as the system itself follows in one path.
constexpr int linkLimit = 40;

// The folder part of path, separator included; empty for a bare name.
std::string folderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/') --end;
    return path.substr(0, end);
}
#endif

}  // namespace

bool linkTarget(const char* path, std::string& target) {
    target = path;
#ifndef _WIN32
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        if (hops == linkLimit) {
            errno = ELOOP;
            return false;
        }
        // A link whose size is not known (as in /proc) gets room for a long name.
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), &link[0], link.size());
        if (length < 0) return false;
        if (length == 0 || static_cast<std::size_t>(length) >= link.size()) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;  // changed while it was read
            return false;
        }
        link.resize(static_cast<std::size_t>(length));
        target = link[0] == '/' ? link : folderOf(target) + link;
    }
#else
    return true;
#endif
}
