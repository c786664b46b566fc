/*
 * Streams renderSong's blocks through libsndfile into a pending replacement of the target. Once
 * beginReplacement has given a stream, every path hands it to finishReplacement with the outcome.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <cstdio>

#include "audio_renderer.h"
#include "output_replacement.h"

namespace {

// end must be in lower case, since only the tail of text is folded: "A.FLAC" matches ".flac".
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    std::string tail = text.substr(text.size() - end.size());
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == end;
}

}  // namespace

std::string writeAudioFile(const std::string& path, const Song& song, int rate, int loops,
                           const std::function<void(double done)>& progress) {
    std::FILE* out = beginReplacement(path.c_str(), OutputMode::Binary);
    if (out == nullptr) return "cannot create " + path;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = (endsWith(path, ".flac") ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    // SF_FALSE keeps sf_close from closing the descriptor, which out still owns and
    // finishReplacement needs.
    SNDFILE* sound = sf_open_fd(fileno(out), SFM_WRITE, &info, SF_FALSE);
    if (sound == nullptr) {
        finishReplacement(out, false);
        return "cannot write " + path + ": " + sf_strerror(nullptr);
    }
    const bool rendered = renderSong(
        song, rate, loops,
        [sound](const std::int16_t* samples, std::size_t count) {
            return sf_write_short(sound, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
        },
        progress);
    // Closed even after a failed render, and before finishReplacement, because libsndfile
    // completes the header and writes out pending data here.
    const bool closed = sf_close(sound) == 0;
    if (!finishReplacement(out, rendered && closed)) return "cannot write " + path;
    return "";
}
