#include "live_playback.h"

#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

#include "audio_renderer.h"
#include "song_timing.h"

#ifdef KORVEL_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace {

// The columns the status line covers on the screen, for the handler that
// ends the program too, and spaces to clear it with, as many as the widest
// line the status prints.
volatile std::sig_atomic_t statusWidth = 0;
char blanks[512];

#ifdef KORVEL_HAVE_PULSE
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t statusFd = -1;  // the status line's stream

// A quarter of a second after Ctrl-C the server has still not let go (it
// is stopped, or gone quiet): the line is cleared and the program ends
// here. Nothing is being written by then, so no file is left half made.
void endAtOnce(int) {
    const int fd = statusFd, width = statusWidth;
    if (fd >= 0 && width > 0) {
        char line[sizeof blanks + 2];
        line[0] = '\r';
        std::memcpy(line + 1, blanks, static_cast<std::size_t>(width));
        line[width + 1] = '\r';
        const ssize_t written = write(fd, line, static_cast<std::size_t>(width) + 2);
        (void)written;  // nothing more can be done about a failure here
    }
    _exit(130);
}

void askStop(int) {
    if (stopAsked != 0) return;
    stopAsked = 1;
    itimerval later{};
    later.it_value.tv_usec = 250000;
    setitimer(ITIMER_REAL, &later, nullptr);
}
#endif

// The row heard at a time, walking the play order as forEachPlayedPattern
// does, forward only.
struct RowCursor {
    const Song* song;
    int loops;
    int pass = 0;
    std::size_t position;
    std::size_t row = 0;
    std::int64_t start = 0;  // the row's
    bool ended = false;

    const SongPattern& pattern() const { return song->patterns[song->order[position]]; }

    // The next position that names a pattern, at or after position.
    void settle() { ended = !settleInPlayOrder(*song, loops, pass, position); }

    void advanceTo(std::int64_t units) {
        while (!ended && units >= start + rowUnits(pattern().tempoWord)) {
            start += rowUnits(pattern().tempoWord);
            if (++row >= playedRows(pattern())) {
                row = 0;
                ++position;
                settle();
            }
        }
    }
};

// The status line: where the song is and how far, cut to the width of
// the terminal, which is asked each time so that a resize is followed.
struct StatusLine {
    std::FILE* errors;
    bool terminal;
    std::int64_t total;
    std::chrono::steady_clock::time_point shown{};
    int width = 0;  // the columns the line on the screen covers

    // The columns a line may take without wrapping: one less than the
    // terminal's, so that the cursor never passes its edge.
    int room() const {
        winsize size{};
        const int columns = ioctl(fileno(errors), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        return std::min(columns - 1, static_cast<int>(sizeof blanks));
    }

    void show(const RowCursor& at, std::int64_t heard) {
        const auto now = std::chrono::steady_clock::now();
        if (!terminal || at.ended || now - shown < std::chrono::milliseconds(100)) return;
        shown = now;
        char text[sizeof blanks + 1];
        const int length =
            std::snprintf(text, sizeof text, "korvelplay: position %2.2zx, pattern %s, row %2.2zx, %s of %s",
                          at.position, patternName(at.pattern()).c_str(), at.row, formatDuration(heard).c_str(),
                          formatDuration(total).c_str());
        const int columns = room();
        const int fits = std::min(std::max(length, 0), columns);
        // Spaces over what a longer line before left, as far as it fits.
        const int cover = std::max(fits, std::min(width, columns));
        std::fprintf(errors, "\r%.*s%.*s", fits, text, cover - fits, blanks);
        std::fflush(errors);
        width = cover;
        statusWidth = width;
    }
    void clear() {
        if (width > 0) std::fprintf(errors, "\r%.*s\r", std::min(width, room()), blanks);
        std::fflush(errors);
        width = 0;
        statusWidth = 0;
    }
};

}  // namespace

#ifdef KORVEL_HAVE_PULSE
struct SoundStream {
    pa_simple* server;
    int rate;
};
#else
struct SoundStream {};
#endif

void SoundStreamClose::operator()(SoundStream* stream) const {
#ifdef KORVEL_HAVE_PULSE
    pa_simple_free(stream->server);
#endif
    delete stream;
}

OpenSoundStream openSoundStream(int rate, std::string& error) {
#ifndef KORVEL_HAVE_PULSE
    (void)rate;
    error = "this korvelplay is built without PulseAudio";
    return nullptr;
#else
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 1};
    // About a tenth of a second held by the server: what Ctrl-C cuts and
    // what the sound lags the rendering by.
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(rate / 10 * 2);
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int reason = 0;
    pa_simple* server =
        pa_simple_new(nullptr, "korvelplay", PA_STREAM_PLAYBACK, nullptr, "song", &format, nullptr, &buffer, &reason);
    if (server == nullptr) {
        error = pa_strerror(reason);
        return nullptr;
    }
    return OpenSoundStream(new SoundStream{server, rate});
#endif
}

#ifdef KORVEL_HAVE_PULSE
namespace {

// The handlers a run sets for Ctrl-C, a stop and the quarter of a second
// after it, and those it found, which it puts back.
struct StopHandlers {
    struct sigaction interrupt, terminate, alarm;
};

StopHandlers catchStops(std::FILE* errors) {
    std::memset(blanks, ' ', sizeof blanks);
    statusFd = fileno(errors);
    statusWidth = 0;
    stopAsked = 0;
    StopHandlers old{};
    struct sigaction stop {}, end{};
    stop.sa_handler = askStop;
    sigemptyset(&stop.sa_mask);
    end.sa_handler = endAtOnce;
    sigemptyset(&end.sa_mask);
    sigaction(SIGALRM, &end, &old.alarm);
    sigaction(SIGINT, &stop, &old.interrupt);
    sigaction(SIGTERM, &stop, &old.terminate);
    return old;
}

void restoreStops(const StopHandlers& old) {
    sigaction(SIGINT, &old.interrupt, nullptr);
    sigaction(SIGTERM, &old.terminate, nullptr);
    const itimerval never{};
    setitimer(ITIMER_REAL, &never, nullptr);
    sigaction(SIGALRM, &old.alarm, nullptr);
    statusFd = -1;
}

// How one play of a song ended: at its end, at a change with the song to
// go on with (from the position heard), or by a stream that broke.
struct PlayedOnce {
    bool ended;
    bool broken;
    const Song* next;
    RowCursor cursor;
};

// Plays the song from heardAs.from until its end, a stop, a change or a
// write to the server that fails, showing where it is on the status line.
PlayedOnce playOnce(pa_simple* server, int rate, const Song& playing, int loops, const Listening& heardAs,
                    std::FILE* errors, const SongChanges* changes, int& reason) {
    PlayedOnce played{false, false, nullptr, RowCursor{&playing, loops, 0, heardAs.from}};
    RowCursor& cursor = played.cursor;
    cursor.settle();
    // The status shows the time from the song's start.
    const std::int64_t before = sectionUnits(playing, 0) - sectionUnits(playing, heardAs.from);
    StatusLine status{errors, isatty(fileno(errors)) != 0, before + playedUnits(playing, loops, heardAs.from)};
    std::int64_t written = 0;
    played.ended = renderSong(
        playing, rate, loops,
        [&](const std::int16_t* samples, std::size_t count) {
            if (stopAsked != 0) return false;
            if (changes != nullptr && changes->changed(0)) {
                status.clear();
                played.next = changes->reload();
                if (played.next != nullptr) return false;
            }
            if (pa_simple_write(server, samples, count * sizeof *samples, &reason) < 0) {
                played.broken = true;
                return false;
            }
            written += static_cast<std::int64_t>(count);
            int ignored = 0;
            const pa_usec_t latency = pa_simple_get_latency(server, &ignored);
            const std::int64_t lag = static_cast<std::int64_t>(latency) * rate / 1000000;
            const std::int64_t heard = (written > lag ? written - lag : 0) * timeUnitsPerSecond / rate;
            cursor.advanceTo(heard);
            status.show(cursor, before + heard);
            return true;
        },
        {}, heardAs);
    status.clear();
    return played;
}

// What the server makes of the end of the playback: a stream broken, a
// stop (what it holds dropped), or the sound played out.
Playback playbackEnd(pa_simple* server, bool broken, int& reason, std::string& error) {
    if (broken) {
        error = pa_strerror(reason);
        return Playback::Failed;
    }
    if (stopAsked != 0) {
        pa_simple_flush(server, &reason);
        return Playback::Stopped;
    }
    if (pa_simple_drain(server, &reason) < 0) {
        error = pa_strerror(reason);
        return Playback::Failed;
    }
    return Playback::Played;
}

}  // namespace
#endif

Playback playSong(SoundStream& stream, const Song& song, int loops, const Listening& listening, std::FILE* errors,
                  std::string& error, const SongChanges* changes) {
#ifndef KORVEL_HAVE_PULSE
    (void)stream, (void)song, (void)loops, (void)listening, (void)errors, (void)changes;
    error = "this korvelplay is built without PulseAudio";
    return Playback::Failed;
#else
    int reason = 0;
    const StopHandlers old = catchStops(errors);
    const Song* playing = &song;
    Listening heardAs = listening;
    bool broken = false;
    for (;;) {
        const PlayedOnce played = playOnce(stream.server, stream.rate, *playing, loops, heardAs, errors, changes, reason);
        broken = played.broken;
        const Song* next = played.next;
        if (broken || stopAsked != 0 || changes == nullptr) break;
        if (next != nullptr) {
            const RowCursor& cursor = played.cursor;
            heardAs.from = !cursor.ended && cursor.position < next->order.size() ? cursor.position : 0;
        } else if (played.ended) {
            // The end: the next change plays from the start again.
            while (stopAsked == 0 && next == nullptr)
                if (changes->changed(100)) next = changes->reload();
            heardAs.from = listening.from < (next != nullptr ? next->order.size() : 0) ? listening.from : 0;
        }
        if (next == nullptr) break;
        playing = next;
    }
    const Playback result = playbackEnd(stream.server, broken, reason, error);
    if (stopAsked != 0) {
        // The program is on its way out: the quarter of a second runs on
        // over the stream's closing, which waits for the server too.
        return Playback::Stopped;
    }
    restoreStops(old);
    return result;
#endif
}
