// Writes the largest module (256 patterns of 256 rows and 32 channels,
// every cell unpacked) for the process-level comparison.
//   make_bench_module output.xm
#include <cstdio>

#include "generated_modules.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: make_bench_module output.xm\n");
        return 1;
    }
    const std::vector<std::uint8_t> bytes = writeXmModule(largestModule());
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
