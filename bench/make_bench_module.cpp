// Writes a module for the process-level comparison: the largest (256
// patterns of 256 rows and 32 channels, every cell unpacked); with
// "typical", 20 patterns of 64 rows and 8 channels as trackers save them;
// with "fitting", the first patterns of the largest, as many as a playing
// tape holds at 32768; with "noisy", 64 instruments of a long unlooped
// noise sample each (65,536 frames, the most the arranger reads of one),
// each played once at B-7 with a relative note of +35, 82 semitones above
// its C-4, so that the arranger's look at a sample's sound spans the most
// frames.
//   make_bench_module [typical|fitting|noisy] output.xm
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "generated_modules.h"

namespace {

// The largest module's patterns whose song data, with the player before it,
// still lies below 65536 at 32768 in either edition.
constexpr int fittingPatterns = 12;

XmModule noisyModule() {
    constexpr int instruments = 64, frames = 65536;
    XmModule module;
    module.channels = 8;
    XmPattern pattern;
    pattern.rows = instruments;
    std::uint32_t state = 1;
    for (int i = 0; i < instruments; ++i) {
        XmSample sample;
        sample.relativeNote = 35;
        for (int f = 0; f < frames; ++f) {
            state = state * 1103515245u + 12345u;
            sample.data.push_back(static_cast<std::int8_t>(static_cast<std::uint8_t>(state >> 16)));
        }
        module.instruments.push_back({"noise " + std::to_string(i + 1), {sample}, {}});
        setCell(pattern, module.channels, i, i % module.channels, {noteNumber("B-7"), static_cast<std::uint8_t>(i + 1)});
    }
    module.patterns = {pattern};
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    const char* kind = argc == 3 ? argv[1] : "";
    const bool typical = std::strcmp(kind, "typical") == 0, fitting = std::strcmp(kind, "fitting") == 0;
    const bool noisy = std::strcmp(kind, "noisy") == 0;
    if (argc != 2 && !typical && !fitting && !noisy) {
        std::printf("usage: make_bench_module [typical|fitting|noisy] output.xm\n");
        return 1;
    }
    const XmModule module = typical ? typicalModule() : noisy ? noisyModule() : largestModule(fitting ? fittingPatterns : 256);
    const std::vector<std::uint8_t> bytes = writeXmModule(module);
    std::FILE* out = std::fopen(argv[argc - 1], "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
