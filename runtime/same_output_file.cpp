#include "same_output_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "link_target.h"

namespace fs = std::filesystem;

namespace {

// The file path finally names; the path itself when its links cannot be
// followed.
fs::path finalName(const char* path) {
    std::string target;
    return linkTarget(path, target) ? fs::path(target) : fs::path(path);
}

// An absolute path without "." or "..", with the links of the folders
// that exist followed.
fs::path normalised(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path.lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

}  // namespace

std::string outputFileKey(const char* path) {
    // The system follows every link itself, /proc's links to pipes and
    // open files among them.
    struct stat status;
    if (stat(path, &status) == 0) {
#ifdef _WIN32
        std::error_code error;
        const fs::path canonical = fs::canonical(path, error);
        return "file " + (error ? normalised(path) : canonical).string();
#else
        return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
    }
    return "name " + normalised(finalName(path)).string();
}

bool sameOutputFile(const char* a, const char* b) { return outputFileKey(a) == outputFileKey(b); }
