// Writes a module for the process-level comparison: the largest (256
// patterns of 256 rows and 32 channels, every cell unpacked) or, with
// "typical", 20 patterns of 64 rows and 8 channels as trackers save them.
//   make_bench_module [typical] output.xm
#include <cstdio>
#include <cstring>

#include "generated_modules.h"

int main(int argc, char** argv) {
    const bool typical = argc == 3 && std::strcmp(argv[1], "typical") == 0;
    if (argc != 2 && !typical) {
        std::printf("usage: make_bench_module [typical] output.xm\n");
        return 1;
    }
    const std::vector<std::uint8_t> bytes = writeXmModule(typical ? typicalModule() : largestModule());
    std::FILE* out = std::fopen(argv[argc - 1], "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
