/*
 * Builds the 44-byte header, then streams the samples behind it. The header goes out first and is
 * not patched later, so writeWav asks renderedSamples for the length up front and relies on
 * renderSong giving that many. renderSong's sink hands each block to writeWavSamples, and a false
 * from there ends up as the error text.
 */
#include "wav_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "audio_renderer.h"

namespace {

constexpr std::uint32_t bytesPerSample = 2;

void putWord(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLong(std::uint8_t* at, std::uint32_t value) {
    putWord(at, static_cast<std::uint16_t>(value & 0xFFFF));
    putWord(at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::array<std::uint8_t, wavHeaderSize> wavHeader(std::int64_t samples, int rate) {
    const std::uint32_t data = static_cast<std::uint32_t>(samples) * bytesPerSample;
    const std::uint32_t perSecond = static_cast<std::uint32_t>(rate);
    std::array<std::uint8_t, wavHeaderSize> header{};
    std::memcpy(&header[0], "RIFF", 4);
    // The RIFF size leaves out its own eight bytes of tag and size: 44,100 samples make 88,200
    // data bytes, so 88,236 goes here.
    putLong(&header[4], static_cast<std::uint32_t>(wavHeaderSize - 8) + data);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    putLong(&header[16], 16);            // the fmt chunk's size
    putWord(&header[20], 1);             // PCM
    putWord(&header[22], 1);             // one channel
    putLong(&header[24], perSecond);     // frames a second
    putLong(&header[28], perSecond * bytesPerSample);  // bytes a second
    putWord(&header[32], static_cast<std::uint16_t>(bytesPerSample));  // bytes a frame
    putWord(&header[34], 16);            // bits a sample
    std::memcpy(&header[36], "data", 4);
    putLong(&header[40], data);
    return header;
}

bool writeWavSamples(std::FILE* out, const std::int16_t* samples, std::size_t count) {
    std::uint8_t bytes[2 * 1024];
    while (count > 0) {
        const std::size_t now = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
        for (std::size_t i = 0; i < now; ++i) putWord(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
        // fwrite counts two-byte items, so its result compares with samples; 2,500 samples go out
        // as 1,024, 1,024 and 452.
        if (std::fwrite(bytes, 2, now, out) != now) return false;
        samples += now;
        count -= now;
    }
    return true;
}

std::string writeWav(std::FILE* out, const Song& song, int rate, int loops,
                     const std::function<void(double done)>& progress, const Listening& listening) {
    // Cleared because library calls that succeed do not reset errno, and an old value would be
    // reported as the reason.
    errno = 0;
    const std::array<std::uint8_t, wavHeaderSize> header =
        wavHeader(renderedSamples(song, rate, loops, listening.from), rate);
    const bool written =
        std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
        renderSong(
            song, rate, loops,
            [out](const std::int16_t* samples, std::size_t count) { return writeWavSamples(out, samples, count); },
            progress, listening);
    // Kept before the flush, which can overwrite it.
    const int writeError = errno;
    const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (written && flushed) return "";
    // The write's own reason comes before the flush's; both can be zero, hence the fixed text.
    const int reason = writeError != 0 ? writeError : errno;
    return reason != 0 ? std::strerror(reason) : "the audio could not be written";
}
