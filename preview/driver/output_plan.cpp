/*
 * Builds the list of outputs from the command line's names, splits the roll into pages and refuses
 * names that clash. The order of the list matters to its users: pages of a roll stay next to each
 * other where the roll stood. Names are compared by key rather than by spelling, so that two ways
 * to write one file count as the same.
 */
#include "output_plan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "korvelplay_messages.h"
#include "same_output_file.h"
#include "shown_text.h"
#include "standard_stream_names.h"

std::vector<Output> planOutputs(const OutputNames& names) {
    std::vector<Output> outputs;
    if (!names.audio.empty()) outputs.push_back({OutputKind::Audio, "the audio", names.audio});
    if (!names.roll.empty()) outputs.push_back({OutputKind::Roll, "the piano roll", names.roll});
    if (!names.tape.empty()) outputs.push_back({OutputKind::Tape, "the tape", names.tape});
    return outputs;
}

std::string defaultAudioName(const std::string& song) {
    const std::size_t name = song.find_last_of('/') == std::string::npos ? 0 : song.find_last_of('/') + 1;
    // A dot counts only after the first character of the file's own name: "songs/tune.xm" gives
    // "songs/tune.wav", but "dir.d/tune" gives "dir.d/tune.wav" and ".xm" gives ".xm.wav".
    const std::size_t dot = song.find_last_of('.');
    return (dot != std::string::npos && dot > name ? song.substr(0, dot) : song) + ".wav";
}

std::string pageName(const std::string& roll, std::size_t number) {
    const std::size_t slash = roll.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = roll.find_last_of('.');
    // Without an extension the stem is the whole name and the last substr is empty, so page 2 of
    // "roll" is "roll-2".
    const std::size_t stem = dot != std::string::npos && dot > name ? dot : roll.size();
    return roll.substr(0, stem) + "-" + std::to_string(number) + roll.substr(stem);
}

void pageTheRoll(std::vector<Output>& outputs, std::size_t pages) {
    std::vector<Output> paged;
    for (const Output& output : outputs) {
        if (output.kind != OutputKind::Roll) {
            paged.push_back(output);
            continue;
        }
        // Pages are held from 0 but named from 1: three pages of "roll.svg" hold 0, 1 and 2 in
        // "roll-1.svg" to "roll-3.svg".
        for (std::size_t page = 0; page < pages; ++page)
            paged.push_back({OutputKind::Roll, output.what, pageName(output.path, page + 1), page});
    }
    outputs = std::move(paged);
}

int checkOutputNames(const std::vector<Output>& outputs, const std::string& song, std::FILE* errors) {
    // "-" is a stream, standard input for the song and standard output for
    // an output: no file of that name, and never the song.
    const std::string songKey = namesStandardStream(song) ? std::string() : outputFileKey(song.c_str());
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string shown = shownText(streamName(outputs[i].path, true), 200);
        const bool stream = namesStandardStream(outputs[i].path);
        struct stat status;
        // stat follows links, so a link to a folder is refused too; a name that does not exist yet
        // fails stat and passes.
        if (!stream && stat(outputs[i].path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return korvelplayFail(errors, 1, korvelplayMessage::cantCreate, shown.c_str(), std::strerror(EISDIR));
        // A stream's own name is its key, so two outputs sent to the same one are caught below
        // like two that share a file.
        const std::string key = stream ? outputs[i].path : outputFileKey(outputs[i].path.c_str());
        if (!stream && key == songKey) return korvelplayFail(errors, 1, korvelplayMessage::outputIsTheSong, shown.c_str());
        // emplace leaves an existing entry alone, so earlier leads to the first output with this
        // key, which the message names first.
        const auto [earlier, isNew] = named.emplace(key, i);
        if (!isNew)
            return korvelplayFail(errors, 1, korvelplayMessage::outputsOneFile, outputs[earlier->second].what,
                                  outputs[i].what, shown.c_str());
    }
    return 0;
}
