// Writes a module for the process-level comparison: the largest (256
// patterns of 256 rows and 32 channels, every cell unpacked); with
// "typical", 20 patterns of 64 rows and 8 channels as trackers save them;
// with "fitting", the first patterns of the largest, as many as a playing
// tape holds at 32768.
//   make_bench_module [typical|fitting] output.xm
#include <cstdio>
#include <cstring>

#include "generated_modules.h"

namespace {

// The largest module's patterns whose song data, with the player before it,
// still lies below 65536 at 32768 in either edition.
constexpr int fittingPatterns = 12;

}  // namespace

int main(int argc, char** argv) {
    const char* kind = argc == 3 ? argv[1] : "";
    const bool typical = std::strcmp(kind, "typical") == 0, fitting = std::strcmp(kind, "fitting") == 0;
    if (argc != 2 && !typical && !fitting) {
        std::printf("usage: make_bench_module [typical|fitting] output.xm\n");
        return 1;
    }
    const XmModule module = typical ? typicalModule() : largestModule(fitting ? fittingPatterns : 256);
    const std::vector<std::uint8_t> bytes = writeXmModule(module);
    std::FILE* out = std::fopen(argv[argc - 1], "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
