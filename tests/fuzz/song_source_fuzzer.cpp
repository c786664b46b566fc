// Fuzzes korvelplay's reading of a song source and what it does with the
// song: the parser reads any bytes through a stream, as the program reads
// a file, without a crash, and reads them alike however many of the first
// the caller took before; every error is one line that starts with the
// file's name and names a line of the text; a song it accepts names no
// word that pasmo reserves, and can be reported on, drawn and rendered,
// with as many samples as its timing says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "fuzz_promise.h"
#include "pasmo_tokens.h"
#include "piano_roll.h"
#include "song_report.h"
#include "song_source_parser.h"

namespace {

// The song read from the bytes, the first taken bytes given as already
// read, as the program gives those it looked at for a module's signature.
ParsedSong parsed(const std::uint8_t* data, std::size_t size, std::size_t taken) {
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data + taken), size - taken, "r");
    if (in == nullptr) std::abort();
    // Half the inputs as if the user named edition A, so that songs without
    // patterns are read too.
    ParsedSong song = readSongSource(in, "fuzz.asm", size % 2 == 0 ? nullptr : &editionA,
                                     std::string_view(reinterpret_cast<const char*>(data), taken));
    std::fclose(in);
    return song;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ParsedSong parsed = ::parsed(data, size, 0);
    const ParsedSong split = ::parsed(data, size, data[0] % 32 < size ? data[0] % 32 : size);
    require(split.error == parsed.error && split.song.order == parsed.song.order &&
                split.song.patterns.size() == parsed.song.patterns.size() &&
                songDataSize(split.song) == songDataSize(parsed.song),
            "the bytes taken before are read as the rest");
    if (!parsed.error.empty()) {
        const std::string& error = parsed.error;
        require(error.rfind("fuzz.asm", 0) == 0, "an error starts with the file's name");
        if (error.compare(8, 1, ":") == 0) {
            const unsigned long line = std::strtoul(error.c_str() + 9, nullptr, 10);
            std::size_t lines = 1;
            for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
            require(line >= 1 && line <= lines + 1, "an error names a line of the text, or the one after it");
        }
        require(error.find('\n') == std::string::npos && error.size() < 400, "an error is one short line");
        for (const char c : error) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "an error shows no control character");
        require(parsed.song.patterns.empty() && parsed.song.order.empty(), "nothing half-read is kept");
        return 0;
    }
    require(parsed.song.edition != nullptr, "a song has its edition");
    for (const SongPattern& pattern : parsed.song.patterns)
        require(reservedWord(pattern.label) == WordKind::None, "no pattern's label is a word pasmo reserves");
    for (const std::string& label : parsed.song.undefinedLabels)
        require(reservedWord(label) == WordKind::None, "the order list names no word pasmo reserves");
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
