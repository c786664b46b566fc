#include "module_source.h"

#include <sys/stat.h>

namespace {

// The buffer starts as large as the file where that is known, up to this
// much; it grows only for modules whose patterns reach further.
constexpr std::uint64_t largestFirstCapacity = std::uint64_t{16} << 20;

// The size of the file behind in, where it can be known without reading:
// a regular file, or a stream in memory, which can seek.
std::uint64_t knownSize(std::FILE* in) {
    struct stat status;
    const int fd = fileno(in);
    if (fd >= 0) {
        const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
        return regular ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    const long start = std::ftell(in);
    if (start < 0 || std::fseek(in, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(in);
    std::fseek(in, start, SEEK_SET);
    return end > start ? static_cast<std::uint64_t>(end - start) : 0;
}

}  // namespace

ModuleSource moduleSourceOf(std::FILE* in) {
    ModuleSource source;
    source.in = in;
    const std::uint64_t size = knownSize(in);
    source.bytes.reserve(static_cast<std::size_t>(size < largestFirstCapacity ? size : largestFirstCapacity));
    return source;
}

bool reachBytes(ModuleSource& source, std::uint64_t end) {
    if (end <= source.bytes.size()) return true;
    if (source.in == nullptr || source.ended) return false;
    while (source.bytes.size() < end) {
        const std::size_t had = source.bytes.size();
        const std::uint64_t missing = end - had;
        // Grows in steps of at most 16 MiB, so that a size read from a
        // damaged header costs no more memory than the file delivers.
        const std::size_t step = static_cast<std::size_t>(missing < largestFirstCapacity ? missing : largestFirstCapacity);
        source.bytes.resize(had + step);
        const std::size_t got = std::fread(source.bytes.data() + had, 1, step, source.in);
        source.bytes.resize(had + got);
        if (got < step) {
            source.ended = true;
            source.readFailed = std::ferror(source.in) != 0;
            return false;
        }
    }
    return true;
}
