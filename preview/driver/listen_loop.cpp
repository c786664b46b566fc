/*
 * Plays a song, follows changes to its file, or both, after the first report has been printed. The
 * watch starts before anything plays, so a refused watch ends the run at once. One reload closure
 * serves both ways of running: playSong gets it together with fileChanged, and without playing the
 * loop at the end calls the two itself. Each good reload prints how the report differs from the
 * last good one and then takes its place.
 */
#include "listen_loop.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>
#include <vector>

#include "file_watch.h"
#include "korvelplay_messages.h"
#include "shown_text.h"

namespace {

void printError(std::FILE* errors, const char* format, ...) __attribute__((format(printf, 2, 3)));
void printError(std::FILE* errors, const char* format, ...) {
    va_list values;
    va_start(values, format);
    printKorvelplayError(errors, format, values);
    va_end(values);
}

// What the new report says that the old did not, and the other way round:
// the checks that appeared and went away.
void printChanges(std::FILE* out, const std::string& shownSong, const std::string& before, const std::string& after) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> list;
        // Blank lines are dropped: "a\n\nb" gives end 1, then 2 with at also 2, which is skipped,
        // then "b" up to the text's end.
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) list.push_back(text.substr(at, end - at));
        }
        return list;
    };
    // The lines of one not in the other, in their order, each as often as
    // it is missing.
    const auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& other) {
        // A multiset, so that repeats count: a line twice in from and once in other is matched and
        // erased the first time, and unmatched the second.
        std::multiset<std::string> left(other.begin(), other.end());
        std::vector<std::string> unmatched;
        for (const std::string& line : from) {
            const auto found = left.find(line);
            if (found == left.end())
                unmatched.push_back(line);
            else
                left.erase(found);
        }
        return unmatched;
    };
    const std::vector<std::string> old = lines(before), now = lines(after);
    const std::vector<std::string> gone = missing(old, now), added = missing(now, old);
    std::fprintf(out, "\nkorvelplay: %s changed%s\n", shownSong.c_str(),
                 gone.empty() && added.empty() ? "; the report says the same" : ":");
    for (const std::string& line : gone) std::fprintf(out, "  - %s\n", line.c_str());
    for (const std::string& line : added) std::fprintf(out, "  + %s\n", line.c_str());
    std::fflush(out);
}

}  // namespace

int listen(const ListenRequest& request, const Song& first, const std::string& firstReport, std::FILE* console,
           std::FILE* errors, const std::function<bool(std::FILE* in, Song& song, std::string& report)>& reread) {
    const std::string shownSong = shownText(request.song, 200);
    FileWatch watch;
    if (request.watch) {
        watch = startFileWatch(request.song);
        if (watch.fd < 0) {
            // ENOSYS stands in when errno was left at 0, which strerror would word as a success.
            const char* why = std::strerror(errno != 0 ? errno : ENOSYS);
            printError(errors, korvelplayMessage::cantWatch, shownSong.c_str(), why);
            return 1;
        }
        std::fprintf(console, "\nkorvelplay: watching %s; Ctrl-C stops\n", shownSong.c_str());
        std::fflush(console);
    }
    // Two songs, so that the one playing stays whole while the next is read.
    Song songs[2] = {first, {}};
    int current = 0;
    std::string report = firstReport;
    const auto reload = [&]() -> const Song* {
        errno = 0;
        std::FILE* in = openSavedFile(request.song);
        if (in == nullptr) {
            printError(errors, korvelplayMessage::cantRead, shownSong.c_str(),
                       errno != 0 ? std::strerror(errno) : "not a regular file");
            return nullptr;
        }
        std::string now;
        // Read into the spare song: a failure may leave that one half filled, but current and
        // report still belong to the last good song.
        if (!reread(in, songs[1 - current], now)) return nullptr;
        printChanges(console, shownSong, report, now);
        report = now;
        current = 1 - current;
        // The song given here stays whole through the next reload, and is overwritten by the first
        // reload after one that succeeds.
        return &songs[current];
    };
    int status = 0;
    if (request.play) {
        // Both closures hold references to this function's locals, so playSong must be done with
        // them when it returns.
        const SongChanges changes{[&](int milliseconds) { return fileChanged(watch, milliseconds); }, reload};
        std::string why;
        const Playback played = playSong(*request.sound, songs[0], request.loops, request.listening, errors, why,
                                         request.watch ? &changes : nullptr);
        if (played == Playback::Failed) {
            printError(errors, korvelplayMessage::cantPlay, why.c_str());
            status = 1;
        }
        // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus SIGINT's number,
        // 2.
        if (played == Playback::Stopped) status = 130;
    } else {
        // This loop has no exit, so the lines after it are reached only when playing. The song
        // reload gives is not needed here, as its printed changes are the result.
        for (;;)
            if (fileChanged(watch, -1)) reload();
    }
    stopFileWatch(watch);
    return status;
}
