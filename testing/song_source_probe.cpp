// Reads one song source as korvelplay reads it, through readSongSource,
// and prints what it read or its error: for the tests that measure the
// reading's memory and time in a process of its own. A second line gives
// the process's peak resident memory as Linux counts it from its exec
// (VmHWM): the resource usage that wait4 reports keeps the peak of the
// process that spawned it.
//   song_source_probe FILE [NAME]     FILE "-" reads standard input
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "song_source_parser.h"

namespace {

void printPeakMemory() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("peak: %ld kB\n", std::atol(line + 6));
    if (status != nullptr) std::fclose(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::printf("usage: song_source_probe FILE [NAME]\n");
        return 2;
    }
    const bool standardInput = std::strcmp(argv[1], "-") == 0;
    std::FILE* in = standardInput ? stdin : std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::printf("cannot open %s\n", argv[1]);
        return 2;
    }
    const ParsedSong parsed = readSongSource(in, argc == 3 ? argv[2] : argv[1], nullptr);
    if (!parsed.error.empty()) {
        std::printf("%s\n", parsed.error.c_str());
        printPeakMemory();
        return 1;
    }
    const Song& song = parsed.song;
    std::printf("edition %s, %zu patterns, %zu positions, %zu missing\n", song.edition->name, song.patterns.size(),
                song.order.size(), song.missingEntries.size());
    printPeakMemory();
    return 0;
}
