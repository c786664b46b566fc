/*
 * Picks an audio format and writes the rendered song in it: WAV through writeWav, FLAC and RF64
 * through libsndfile, which reaches the open stream by the callbacks below. writeAudio does not
 * turn a long WAV into RF64 itself, so that choice must be made first with audioFormatFor.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>

#include "audio_renderer.h"
#include "wav_writer.h"

namespace {

// A WAV's sizes are 32 bits: the RIFF size counts all but its first 8 bytes.
constexpr std::int64_t largestWav = 0xFFFFFFFFll;

// Measuring moves the stream to its end, so the old position is put back for the library's next
// write.
sf_count_t streamLength(void* stream) {
    std::FILE* out = static_cast<std::FILE*>(stream);
    const long at = std::ftell(out);
    if (at < 0 || std::fseek(out, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(out);
    std::fseek(out, at, SEEK_SET);
    return end;
}

sf_count_t seekStream(sf_count_t offset, int whence, void* stream) {
    std::FILE* out = static_cast<std::FILE*>(stream);
    if (std::fseek(out, static_cast<long>(offset), whence) != 0) return -1;
    // fseek reports only success or failure, so ftell supplies the new position.
    return std::ftell(out);
}

sf_count_t readStream(void* into, sf_count_t count, void* stream) {
    return static_cast<sf_count_t>(std::fread(into, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(stream)));
}

sf_count_t writeStream(const void* bytes, sf_count_t count, void* stream) {
    return static_cast<sf_count_t>(
        std::fwrite(bytes, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(stream)));
}

sf_count_t tellStream(void* stream) { return std::ftell(static_cast<std::FILE*>(stream)); }

}  // namespace

AudioFormat audioFormatOf(const std::string& path) {
    const std::size_t length = path.size();
    // Shorter names cannot end in ".flac", and length - 5 would wrap around.
    if (length < 5) return AudioFormat::Wav;
    std::string tail = path.substr(length - 5);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".flac" ? AudioFormat::Flac : AudioFormat::Wav;
}

AudioFormat audioFormatFor(AudioFormat named, std::int64_t samples) {
    // 2147483648 samples take 4294967296 bytes, already one past the limit without a header. FLAC
    // and RF64 pass unchanged.
    return named == AudioFormat::Wav && static_cast<std::int64_t>(wavHeaderSize) + 2 * samples > largestWav ? AudioFormat::Rf64 : named;
}

std::string writeAudio(std::FILE* out, AudioFormat format, const Song& song, int rate, int loops,
                       const std::function<void(double done)>& progress, const Listening& listening) {
    if (format == AudioFormat::Wav) return writeWav(out, song, rate, loops, progress, listening);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    const int container = format == AudioFormat::Flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64;
    info.format = container | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io{streamLength, seekStream, readStream, writeStream, tellStream};
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, out);
    if (sound == nullptr) return sf_strerror(nullptr);
    // Cleared so that an older error is not reported as this render's.
    errno = 0;
    const bool rendered = renderSong(
        song, rate, loops,
        [sound](const std::int16_t* samples, std::size_t count) {
            // A short write gives false, which makes renderSong stop.
            return sf_write_short(sound, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
        },
        progress, listening);
    // Saved now, since closing may change errno.
    const int writeError = errno;
    // sf_close runs even after a failed render, to release the handle.
    const bool closed = sf_close(sound) == 0 && std::fflush(out) == 0 && std::ferror(out) == 0;
    if (rendered && closed) return "";
    const int reason = writeError != 0 ? writeError : errno;
    return reason != 0 ? std::strerror(reason) : "the audio could not be written";
}
