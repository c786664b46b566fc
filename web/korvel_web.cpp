// The page's one entry into the programs' core: the same calls korvelplay
// and xm2korvel make, over a file the page was given, with their texts and
// bytes kept here for the page to take. JavaScript copies a file in, calls
// korvel_open, and reads the results through the pointers and sizes below.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio_renderer.h"
#include "beeper_signal.h"
#include "arranger_messages.h"
#include "captured_text.h"
#include "internal_error.h"
#include "korvelplay_messages.h"
#include "module_arranging.h"
#include "module_reader.h"
#include "opened_song.h"
#include "piano_roll.h"
#include "playing_tape.h"
#include "shown_text.h"
#include "song_source_parser.h"
#include "song_timing.h"
#include "wav_writer.h"

namespace {

// What one open file gave.
struct Opened {
    bool ok = false;
    bool module = false;
    Song song;
    std::string report;      // korvelplay's standard output with --no-audio
    std::string error;       // korvelplay's standard error
    std::string songSource;  // xm2korvel's output, or the song source itself
    std::string roll;        // the piano roll's chosen page, drawn on demand
    RollLayout rollLayout;  // laid out when first asked for
    std::size_t rollPage = 0;
    std::vector<std::uint8_t> bytes;  // the last WAV or tape made
};

Opened opened;

// The last arrangement: the arranged module, korvelarrange's report, or
// its error.
struct Arranged {
    std::vector<std::uint8_t> module;
    std::string report;
    std::string error;
};

Arranged arranged;

// The texts korvel_text gives, by slot; the page asks for each slot by
// its name (korvel_report_slot and the others below).
enum TextSlot : int { reportSlot, errorSlot, sourceSlot, rollSlot, arrangementSlot, arrangementErrorSlot, textSlots };

const std::string& textOf(int which) {
    const std::string* const texts[textSlots] = {&opened.report, &opened.error,    &opened.songSource,
                                                 &opened.roll,   &arranged.report, &arranged.error};
    return *texts[which >= 0 && which < textSlots ? which : arrangementErrorSlot];
}


template <typename Write>
std::vector<std::uint8_t> capturedBytes(Write&& write) {
    const std::string text = captured(write);
    return {text.begin(), text.end()};
}

std::string formatted(const char* format, const std::string& first, const std::string& second) {
    return captured([&](std::FILE* out) { korvelplayFail(out, 1, format, first.c_str(), second.c_str()); });
}

// Playing: korvelplay's render pulled a bounded block at a time
// (renderBlock), silence included, the loop section played again and again.
constexpr int playedLoops = 1000;

struct Playback {
    Song song;  // the song playing, kept while it plays
    std::vector<std::int16_t> held;  // samples the render gave, not yet taken
    SampleSink sink;                 // into held; the render holds it by reference
    std::unique_ptr<BlockRender> render;  // pulled as the page asks
    std::vector<float> block;
};

std::unique_ptr<Playback> playback;
unsigned heardParts = everyPart;  // as Listening counts them: bit c channel c + 1, drumsBit the drums

// Renders until at least count samples are held, or the song ends.
void renderFor(Playback& play, std::size_t count) {
    while (play.held.size() < count && renderBlock(*play.render)) {
    }
}

// The song's time in seconds, and back, in the units song_timing.h counts.
double secondsOf(std::int64_t units) { return static_cast<double>(units) / static_cast<double>(timeUnitsPerSecond); }
std::int64_t unitsOf(double seconds) { return static_cast<std::int64_t>(seconds * static_cast<double>(timeUnitsPerSecond)); }

// Where a time lies in the passes playedLoops makes: the order position
// it is in, the passes before it, and how far into the position's pattern
// it is.
struct Seek {
    bool found = false;  // false past the end
    std::size_t position = 0;
    int pass = 0;
    std::int64_t into = 0;  // units
};

Seek seekTo(const Song& song, std::int64_t units) {
    int pass = 0;
    for (std::size_t position = 0; settleInPlayOrder(song, playedLoops, pass, position); ++position) {
        const std::int64_t length = patternUnits(song.patterns[song.order[position]]);
        if (units < length) return {true, position, pass, units};
        units -= length;
    }
    return {};
}

// The roll's pages, laid out when first asked for.
const RollLayout& rollLayout() {
    if (opened.ok && opened.rollLayout.pages.empty()) opened.rollLayout = layOutPianoRoll(opened.song);
    return opened.rollLayout;
}

// The largest WAV the page makes: it is held three times over while it is
// made and handed to the browser, within the 2 GiB the core may grow to.
constexpr std::int64_t largestWav = 256 << 20;

double wavSize(int rate, int loops) {
    return opened.ok ? 44.0 + 2.0 * static_cast<double>(renderedSamples(opened.song, rate, loops)) : 0;
}

// Each entry's one boundary: the library's exceptions (an allocation that
// fails, or a fault) stop here. Nothing the failed call made is kept: the
// song, its playing and its downloads for korvelplay's calls, the
// arrangement for korvelarrange's, and korvel_failure says what the
// program would have said: its line for an exhausted memory, else its
// internal error.
enum class Program { korvelplay, korvelarrange };
std::string failure;
std::string tapeError, tapeLayoutLine;

void forget(Program program) {
    if (program == Program::korvelarrange) {
        arranged = Arranged{};
        return;
    }
    playback.reset();
    opened = Opened{};
    tapeError.clear();
    tapeLayoutLine.clear();
}

// The failure's line. Out of memory, it is written into failure's own
// room, reserved before the call.
void fail(Program program, const char* what) {
    forget(program);
    const bool play = program == Program::korvelplay;
    const char* const name = play ? "korvelplay" : "korvelarrange";
    if (what == nullptr)
        failure.assign(name).append(": error: ").append(play ? korvelplayMessage::outOfMemory : arrangerMessage::outOfMemory);
    else
        failure = internalErrorLine(name, what);
    failure.append("\n");
}

template <typename Result, typename Call>
Result guarded(Program program, Result fallback, Call&& call) {
    failure.clear();
    failure.reserve(1024);
    try {
        return call();
    } catch (const std::bad_alloc&) {
        fail(program, nullptr);
    } catch (const std::exception& error) {
        fail(program, error.what());
    } catch (...) {
        fail(program, "an exception of unknown type");
    }
    return fallback;
}

}  // namespace

extern "C" {

// What the last call that failed at its boundary said, or "".
EMSCRIPTEN_KEEPALIVE const char* korvel_failure() { return failure.c_str(); }

// Reads the file: an XM module converted with edition 'a' or 'b', or a
// song source (whose edition its markers say). Gives 1 when it is a song.
EMSCRIPTEN_KEEPALIVE int korvel_open(const std::uint8_t* bytes, std::size_t size, const char* name, int edition) {
    return guarded(Program::korvelplay, 0, [&] {
        playback.reset();
        opened = Opened{};
        const std::string shownName = shownText(name, 200);
        const EditionProfile& profile = edition == 'b' ? editionB : editionA;
        std::FILE* in = fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb");
        if (size == 0 || in == nullptr) {
            // fmemopen refuses an empty buffer; an empty file is an empty song source.
            const ParsedSong parsed = parseSongSource("", shownName, nullptr);
            opened.error = formatted("%s%s", parsed.error, "");
            if (in != nullptr) std::fclose(in);
            return 0;
        }
        // A song source's end markers say its edition; a module takes the one chosen.
        const bool module = hasModuleSignature({bytes, size});
        OpenedSong song;
        // The file is closed whether the opening returns or throws.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
        opened.songSource =
            captured([&](std::FILE* text) { song = openSong(in, shownName, module ? &profile : nullptr, text); });
        if (song.status != 0) {
            opened.error = formatted("%s%s", song.error, "");
            opened.songSource.clear();
            return 0;
        }
        opened.module = song.module;
        opened.song = std::move(song.song);
        opened.report = std::move(song.report);
        if (!opened.module) opened.songSource.assign(reinterpret_cast<const char*>(bytes), size);
        opened.ok = true;
        return 1;
    });
}

// Arranges the module for edition 'a' or 'b' as korvelarrange IN -o
// OUTPUT does; gives the arranged module's size, 0 when it is refused.
EMSCRIPTEN_KEEPALIVE std::size_t korvel_arrange(const std::uint8_t* bytes, std::size_t size, const char* name,
                                                const char* output, int edition) {
    return guarded(Program::korvelarrange, std::size_t{0}, [&]() -> std::size_t {
        arranged = Arranged{};
        ArrangeOptions options;
        options.edition = edition == 'b' ? &editionB : &editionA;
        const std::string shownName = shownText(name, 200);
        ArrangingRun run = arrangeModuleBytes({bytes, size}, options, shownName, shownText(output, 200));
        if (!run.refusal.empty() || run.outOfMemory) {
            arranged.error = captured([&](std::FILE* out) {
                std::fputs("korvelarrange: error: ", out);
                if (run.outOfMemory) std::fputs(arrangerMessage::outOfMemory, out);
                else std::fprintf(out, arrangerMessage::moduleRefused, shownName.c_str(), run.refusal.c_str());
                std::fputs("\n", out);
            });
            return 0;
        }
        arranged.module = std::move(run.module);
        arranged.report = std::move(run.report);
        return arranged.module.size();
    });
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvel_arranged() { return arranged.module.data(); }

EMSCRIPTEN_KEEPALIVE int korvel_is_module() { return opened.module ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int korvel_edition() { return opened.ok ? opened.song.edition->name[0] : 0; }

// The texts, each in its slot: korvelplay's report and its error, the song
// source, the piano roll's page chosen by korvel_roll_page (the first by
// default), and korvelarrange's report and its error. korvel_text_size
// gives its size.
EMSCRIPTEN_KEEPALIVE int korvel_report_slot() { return reportSlot; }
EMSCRIPTEN_KEEPALIVE int korvel_error_slot() { return errorSlot; }
EMSCRIPTEN_KEEPALIVE int korvel_source_slot() { return sourceSlot; }
EMSCRIPTEN_KEEPALIVE int korvel_roll_slot() { return rollSlot; }
EMSCRIPTEN_KEEPALIVE int korvel_arrangement_slot() { return arrangementSlot; }
EMSCRIPTEN_KEEPALIVE int korvel_arrangement_error_slot() { return arrangementErrorSlot; }

EMSCRIPTEN_KEEPALIVE const char* korvel_text(int which) {
    return guarded(Program::korvelplay, "", [&] {
        if (which == rollSlot && opened.ok && opened.roll.empty())
            opened.roll = captured([](std::FILE* out) {
                writePianoRoll(out, opened.song, {}, rollLayout(), opened.rollPage);
            });
        return textOf(which).c_str();
    });
}
EMSCRIPTEN_KEEPALIVE std::size_t korvel_text_size(int which) { return textOf(which).size(); }

// The roll's pages, as korvelplay --roll draws them.
EMSCRIPTEN_KEEPALIVE std::size_t korvel_roll_pages() {
    return guarded(Program::korvelplay, std::size_t{0}, [] { return rollLayout().pages.size(); });
}

// The chosen page's time axis, as its picture states it: left, scale,
// start and end (piano_roll.h's RollAxis).
EMSCRIPTEN_KEEPALIVE const double* korvel_roll_axis() {
    static double axis[4];
    const RollAxis got = guarded(Program::korvelplay, RollAxis{0, 0, 0, 0}, [] {
        return !rollLayout().pages.empty() ? rollAxisOf(opened.rollLayout, opened.rollPage) : RollAxis{0, 0, 0, 0};
    });
    axis[0] = got.left;
    axis[1] = got.scale;
    axis[2] = got.start;
    axis[3] = got.end;
    return axis;
}

// Chooses the page the roll's slot gives.
EMSCRIPTEN_KEEPALIVE void korvel_roll_page(std::size_t page) {
    guarded(Program::korvelplay, 0, [&] {
        if (page == opened.rollPage || page >= rollLayout().pages.size()) return 0;
        opened.rollPage = page;
        opened.roll.clear();
        return 0;
    });
}

EMSCRIPTEN_KEEPALIVE double korvel_largest_wav() { return static_cast<double>(largestWav); }

// The size korvel_make_wav would give, before anything is rendered.
EMSCRIPTEN_KEEPALIVE double korvel_wav_size(int rate, int loops) {
    return guarded(Program::korvelplay, 0.0, [&] { return wavSize(rate, loops); });
}

// korvelplay's WAV of the song: loops passes at rate; gives its size, 0
// when it could not be made: larger than largestWav, which is refused
// before it is rendered, or out of memory.
EMSCRIPTEN_KEEPALIVE std::size_t korvel_make_wav(int rate, int loops) {
    return guarded(Program::korvelplay, std::size_t{0}, [&]() -> std::size_t {
        opened.bytes.clear();
        if (!opened.ok || wavSize(rate, loops) > static_cast<double>(largestWav)) return 0;
        std::string error = "not written";
        opened.bytes = capturedBytes([&](std::FILE* out) { error = writeWav(out, opened.song, rate, loops, {}); });
        if (!error.empty()) opened.bytes.clear();
        return opened.bytes.size();
    });
}

// The origin korvelplay --tap puts the player at when --org is not given.
EMSCRIPTEN_KEEPALIVE int korvel_default_origin() { return defaultPlayerOrigin; }

// The playing tape at origin, as korvelplay --tap FILE writes it; gives
// its size, 0 with korvelplay's error (korvel_tape_error). korvel_tape_layout
// says where it puts the player and the song, as korvelplay says it.
EMSCRIPTEN_KEEPALIVE std::size_t korvel_make_tape(int origin, const char* file) {
    return guarded(Program::korvelplay, std::size_t{0}, [&]() -> std::size_t {
        opened.bytes.clear();
        tapeError.clear();
        tapeLayoutLine.clear();
        if (!opened.ok) return 0;
        PlayingTape tape = buildPlayingTape(opened.song, static_cast<std::uint16_t>(origin), tapeNameOf(file));
        if (!tape.error.empty()) tapeError = formatted(korvelplayMessage::tapeRefused, shownText(file, 200), tape.error);
        tapeLayoutLine = tape.error.empty() ? tapeLayout(tape) : std::string();
        opened.bytes = std::move(tape.bytes);
        return tape.error.empty() ? opened.bytes.size() : 0;
    });
}
EMSCRIPTEN_KEEPALIVE const char* korvel_tape_error() { return tapeError.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* korvel_tape_layout() { return tapeLayoutLine.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvel_bytes() { return opened.bytes.data(); }

// The song's length once through, in seconds, and the loop section's.
EMSCRIPTEN_KEEPALIVE double korvel_seconds() {
    return guarded(Program::korvelplay, 0.0, [] { return opened.ok ? secondsOf(playedUnits(opened.song, 1)) : 0; });
}
EMSCRIPTEN_KEEPALIVE double korvel_loop_seconds() {
    return guarded(Program::korvelplay, 0.0, [] {
        return opened.ok ? secondsOf(sectionUnits(opened.song, opened.song.loopPosition)) : 0;
    });
}

// The parts the next korvel_play sounds, bit c for channel c + 1 and bit 8
// for the drums; the others are silenced as korvelplay's --mute silences
// them. The downloads keep them all.
EMSCRIPTEN_KEEPALIVE void korvel_hear(unsigned parts) { heardParts = parts & everyPart; }

// Starts playing at rate from skip samples into the song: from the order
// position that time lies in, as korvelplay --from starts there, then the
// samples into it skipped, a block at a time.
EMSCRIPTEN_KEEPALIVE int korvel_play(int rate, double skip) {
    return guarded(Program::korvelplay, 0, [&] {
        playback.reset();
        if (!opened.ok) return 0;
        playback = std::make_unique<Playback>();
        Playback& play = *playback;
        play.song = opened.song;
        const std::int64_t skipUnits = unitsOf((skip > 0 ? skip : 0) / rate);
        const Seek seek = seekTo(play.song, skipUnits);
        play.sink = [&play](const std::int16_t* samples, std::size_t count) {
            play.held.insert(play.held.end(), samples, samples + count);
            return true;
        };
        Listening listening;
        listening.silenced = everyPart & ~heardParts;
        listening.from = seek.position;
        play.render = std::make_unique<BlockRender>(
            startBlockRender(play.song, rate, playedLoops - seek.pass, play.sink, listening));
        for (std::size_t skipped = static_cast<std::size_t>(sampleAt(seek.into, rate)); skipped > 0;) {
            renderFor(play, std::min<std::size_t>(skipped, blockSamples));
            const std::size_t now = std::min(skipped, play.held.size());
            if (now == 0) break;
            play.held.erase(play.held.begin(), play.held.begin() + static_cast<std::ptrdiff_t>(now));
            skipped -= now;
        }
        return 1;
    });
}

// The next count samples as floats, fewer at the end; korvel_block_size says how many.
EMSCRIPTEN_KEEPALIVE const float* korvel_render(std::size_t count) {
    return guarded(Program::korvelplay, static_cast<const float*>(nullptr), [&]() -> const float* {
        if (!playback) return nullptr;
        Playback& play = *playback;
        renderFor(play, count);
        const std::size_t now = std::min(count, play.held.size());
        play.block.resize(now);
        for (std::size_t i = 0; i < now; ++i) play.block[i] = static_cast<float>(play.held[i]) / 32768.0f;
        play.held.erase(play.held.begin(), play.held.begin() + static_cast<std::ptrdiff_t>(now));
        return play.block.data();
    });
}
EMSCRIPTEN_KEEPALIVE std::size_t korvel_block_size() { return playback ? playback->block.size() : 0; }

// Where the song is at a time: order position, pattern number (the label's
// hex), row, and the pass; -1s past the end.
EMSCRIPTEN_KEEPALIVE const int* korvel_place(double seconds) {
    static int place[4];
    place[0] = place[1] = place[2] = place[3] = -1;
    guarded(Program::korvelplay, 0, [&] {
        if (!opened.ok) return 0;
        const Seek seek = seekTo(opened.song, unitsOf(seconds));
        if (!seek.found) return 0;
        const SongPattern& pattern = opened.song.patterns[opened.song.order[seek.position]];
        const std::int64_t row = rowUnits(pattern.tempoWord);
        place[0] = static_cast<int>(seek.position);
        place[1] = static_cast<int>(std::strtol(patternName(pattern).c_str(), nullptr, 16));
        place[2] = row > 0 ? static_cast<int>(seek.into / row) : 0;
        place[3] = seek.pass;
        return 0;
    });
    return place;
}

}  // extern "C"
