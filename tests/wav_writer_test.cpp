// Our WAV writer against libsndfile: for the same samples, the same bytes,
// so korvelplay's WAV and the web page's are what libsndfile made before.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "module_song.h"
#include "generated_modules.h"
#include "temp_dir.h"
#include "wav_writer.h"
#include "xm_module_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reference bytes: libsndfile writes a file in a directory of its own, read back once closed.
// The checks are EXPECTs because gtest's ASSERTs need a void function; a file that won't open
// gives empty bytes after the failure is recorded.
Bytes libsndfileWav(const std::vector<std::int16_t>& samples, int rate) {
    TempDir dir;
    const std::string path = dir.file("libsndfile.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    EXPECT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    // Closing comes before the read, since the header's sizes and the file are complete only once
    // libsndfile has closed it.
    EXPECT_EQ(sf_close(file), 0);
    return readFile(path);
}

Bytes ourWav(const std::vector<std::int16_t>& samples, int rate) {
    TempDir dir;
    const std::string path = dir.file("ours.wav");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return {};
    // The header goes out first and nothing goes back to patch it, so it needs the sample count in
    // advance.
    const auto header = wavHeader(static_cast<std::int64_t>(samples.size()), rate);
    EXPECT_EQ(std::fwrite(header.data(), 1, header.size(), out), header.size());
    EXPECT_TRUE(writeWavSamples(out, samples.data(), samples.size()));
    // fclose flushes what stdio still buffers; a read before it could see a short file.
    EXPECT_EQ(std::fclose(out), 0);
    return readFile(path);
}

TEST(WavWriter, WritesTheBytesLibsndfileWrites) {
    std::vector<std::int16_t> ramp;
    // Steps of 13 up from the lowest sample: the last, 4999 * 13 - 32768 = 32219, still fits 16
    // bits, so the cast changes no value.
    for (int i = 0; i < 5000; ++i) ramp.push_back(static_cast<std::int16_t>(i * 13 - 32768));
    const struct {
        const char* what;
        std::vector<std::int16_t> samples;
        int rate;
    } cases[] = {
        {"no samples", {}, 44100},
        {"one sample", {-32768}, 8000},
        {"an odd count, both extremes", {0, 32767, -1, -32768, 1}, 192000},
        {"more than one block", ramp, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ourWav(c.samples, c.rate), libsndfileWav(c.samples, c.rate));
    }
}

// A rendered song written whole by writeWav is what libsndfile makes of
// the same render.
TEST(WavWriter, ASongIsTheRenderLibsndfileWrites) {
    ModuleSource source;
    source.bytes = writeXmModule(typicalModule());
    const ModuleSong converted = songFromModule(source, "song.xm", editionB);
    ASSERT_TRUE(converted.converted);
    for (int rate : {8000, 44100}) {
        SCOPED_TRACE(rate);
        std::vector<std::int16_t> samples;
        // The sink gathers the blocks in order, which gives libsndfile the samples writeWav should
        // render for itself from the same song, rate and single pass.
        ASSERT_TRUE(renderSong(converted.song, rate, 1, [&samples](const std::int16_t* block, std::size_t count) {
            samples.insert(samples.end(), block, block + count);
            return true;
        }));
        TempDir dir;
        const std::string path = dir.file("song.wav");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // An empty string means success; a failure would show its reason here.
        EXPECT_EQ(writeWav(out, converted.song, rate, 1, {}), "");
        ASSERT_EQ(std::fclose(out), 0);
        EXPECT_EQ(readFile(path), libsndfileWav(samples, rate));
    }
}

// A stream that refuses its bytes gives the system's reason.
TEST(WavWriter, SaysWhyAWriteFailed) {
    // On Linux /dev/full opens for writing but fails the writes with ENOSPC, whose text is
    // expected below.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    ModuleSource source;
    source.bytes = writeXmModule(typicalModule());
    const ModuleSong converted = songFromModule(source, "song.xm", editionA);
    ASSERT_TRUE(converted.converted);
    // The reason is checked before fclose, so writeWav itself must find the failure even if stdio
    // has buffered the bytes.
    EXPECT_EQ(writeWav(full, converted.song, 8000, 1, {}), "No space left on device");
    std::fclose(full);
}

}  // namespace
