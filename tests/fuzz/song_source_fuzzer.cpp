// Fuzzes korvelplay's reading of a song source and what it does with the
// song: the parser reads any bytes through a stream, as the program reads
// a file, without a crash; every error is one line that names the file,
// and a song it accepts can be reported on, drawn and rendered, with as
// many samples as its timing says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "fuzz_promise.h"
#include "piano_roll.h"
#include "song_report.h"
#include "song_source_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (in == nullptr) return 0;
    // Half the inputs as if the user named edition A, so that songs without
    // patterns are read too.
    const ParsedSong parsed = readSongSource(in, "fuzz.asm", size % 2 == 0 ? nullptr : &editionA);
    std::fclose(in);
    if (!parsed.error.empty()) {
        const std::string& error = parsed.error;
        require(error.find("fuzz.asm") != std::string::npos, "an error names the file");
        require(error.find('\n') == std::string::npos && error.size() < 400, "an error is one short line");
        for (const char c : error) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "an error shows no control character");
        require(parsed.song.patterns.empty() && parsed.song.order.empty(), "nothing half-read is kept");
        return 0;
    }
    require(parsed.song.edition != nullptr, "a song has its edition");
    std::FILE* sink = std::fopen("/dev/null", "w");
    printSongReport(sink, parsed.song);
    drawPianoRoll(
        parsed.song, {}, layOutPianoRoll(parsed.song), [sink](std::size_t) { return sink; },
        [](std::size_t, std::FILE*) { return true; });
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
