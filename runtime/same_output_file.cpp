#include "same_output_file.h"

#include <filesystem>
#include <string>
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

bool sameOutputFile(const char* a, const char* b) {
    const fs::path nameA = finalName(a), nameB = finalName(b);
    std::error_code error;
    const bool existsA = fs::exists(nameA, error);
    const bool existsB = fs::exists(nameB, error);
    if (existsA && existsB) return fs::equivalent(nameA, nameB, error);
    if (existsA != existsB) return false;
    return normalised(nameA) == normalised(nameB);
}
