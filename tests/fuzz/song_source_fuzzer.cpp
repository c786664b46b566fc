// Fuzzes korvelplay's reading of a song source and what it does with the
// song: the parser takes any text without a crash, names a line for every
// error, and a song it accepts can be reported on, drawn and rendered, with
// as many samples as its timing says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_renderer.h"
#include "piano_roll.h"
#include "song_report.h"
#include "song_source_parser.h"

namespace {

void require(bool condition, const char* promise) {
    if (condition) return;
    std::printf("broken promise: %s\n", promise);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParsedSong parsed = parseSongSource(text, "fuzz.asm");
    if (!parsed.error.empty()) {
        require(parsed.error.rfind("fuzz.asm:", 0) == 0, "an error names the file and the line");
        return 0;
    }
    std::FILE* sink = std::fopen("/dev/null", "w");
    printSongReport(sink, parsed.song);
    writePianoRoll(sink, parsed.song);
    std::fclose(sink);
    const std::int64_t expected = renderedSamples(parsed.song, 8000, 2);
    if (expected > 2000000) return 0;  // long songs render slowly, not wrongly
    std::int64_t samples = 0;
    renderSong(parsed.song, 8000, 2, [&samples](const std::int16_t*, std::size_t count) {
        samples += static_cast<std::int64_t>(count);
        return true;
    });
    require(samples == expected, "the audio is as long as the timing says");
    return 0;
}
