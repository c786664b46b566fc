// The song source parser on hostile inputs, each read by a probe in a
// process of its own, most of them streamed through a pipe as they are
// made: the one line the probe prints, the time it takes, and the peak
// memory it needs over what reading a small song needs (the probe tells
// its own peak: see song_source_probe.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;  // the sanitizers' own memory hides the parser's
#else
constexpr bool sanitized = false;
#endif

// A stream made of pieces, each written so many times in turn.
struct Piece {
    std::string text;
    std::uint64_t times;
};

struct ProbeRun {
    std::string out;
    int status = -1;
    long peakKiB = 0;
};

std::uint64_t streamSize(const std::vector<Piece>& pieces) {
    std::uint64_t size = 0;
    for (const Piece& piece : pieces) size += piece.text.size() * piece.times;
    return size;
}

// Feeds the pieces to fd until they end or the reader goes away.
void feed(int fd, const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces)
        for (std::uint64_t n = 0; n < piece.times; ++n)
            for (std::size_t done = 0; done < piece.text.size();) {
                const ssize_t wrote = write(fd, piece.text.data() + done, piece.text.size() - done);
                if (wrote <= 0) return;
                done += static_cast<std::size_t>(wrote);
            }
}

// The probe on path; for "-", on the pieces through a pipe.
ProbeRun probe(const std::string& path, const std::vector<Piece>& pieces = {}) {
    signal(SIGPIPE, SIG_IGN);
    ProbeRun run;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = SONG_SOURCE_PROBE_PATH, name = "song.asm";
    std::vector<char*> argv = {program.data(), const_cast<char*>(path.c_str()), name.data(), nullptr};
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned) feed(in[1], pieces);
    close(in[1]);
    char chunk[4096];
    ssize_t got;
    while ((got = read(out[0], chunk, sizeof chunk)) > 0) run.out.append(chunk, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    if (!spawned || waitpid(child, &status, 0) != child) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The probe's last line: "peak:   1234 kB".
    const std::size_t peak = run.out.rfind("peak:");
    if (peak != std::string::npos) {
        run.peakKiB = std::atol(run.out.c_str() + peak + 5);
        run.out.erase(peak);
    }
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t n = 0; n < times; ++n) all += text;
    return all;
}

TEST(SongSourceBounds, HostileInputsEndInBoundedMemory) {
    const std::string row = "\tdb     #18,#00,#15,#00,#00,#00,#00,#00\n";
    const std::string small = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n" + row + "\tdb #ff\n";
    const ProbeRun baseline = probe("-", {{small, 1}});
    ASSERT_EQ(baseline.out, "edition A, 1 patterns, 1 positions, 0 missing");

    std::string patterns;
    for (int p = 0; p < 65536; ++p) {
        char label[16];
        std::snprintf(label, sizeof label, ".p%2.2x\n", p);
        patterns += label + std::string("\tdw #0001\n") + row + "\tdb #ff\n";
    }
    // The most labels a song may hold, each with a slot, a map entry and a
    // pattern: 65,536 the order names and no pattern defines, and 65,536
    // patterns without rows, their labels as short or as long as may be.
    const auto manyLabels = [](std::size_t length) {
        std::string order = "module\n.loop\n", blocks;
        for (int n = 0; n < 65536; ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%x", n);
            order += "\tdw t" + std::string(number) + std::string(length > 6 ? length - 1 - std::strlen(number) : 0, 'x') + "\n";
            blocks += "q" + std::string(number) + std::string(length > 6 ? length - 1 - std::strlen(number) : 0, 'y') +
                      "\n\tdw 0\n\tdb #ff\n";
        }
        return std::vector<Piece>{{order + "\tdw 0\n\tdw .loop\n" + blocks, 1}};
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string tooLong = "a line of at most 65,536 characters before its comment, found a longer one: ";
    const std::string megabyte(1 << 20, 'c');
    TempDir dir;
    struct Bound {
        const char* what;
        std::string path;
        std::vector<Piece> pieces;
        std::string out;
        bool heldByInput;  // may hold as much as its input, and 32 MiB more; else at most 4 MiB
    };
    const Bound bounds[] = {
        {"a directory", dir.path.string(), {}, "cannot read song.asm: Is a directory", false},
        {"/dev/zero", "/dev/zero", {}, "song.asm is neither a song source nor an XM module (line 1 holds binary data)", false},
        {"a 300 MB comment line",
         "-",
         {{"module ;", 1}, {megabyte, 300}, {small.substr(6), 1}},
         "edition A, 1 patterns, 1 positions, 0 missing", false},
        {"a 1 GB label",
         "-",
         {{"module\n.loop\n\tdw ", 1}, {std::string(1 << 20, 'a'), 1024}, {"\n", 1}},
         "song.asm:3: " + tooLong + "\"dw " + std::string(37, 'a') + ellipsis + "\"", false},
        {"a 100 KB label",
         "-",
         {{"module\n.loop\n\tdw " + std::string(100000, 'a') + "\n", 1}},
         "song.asm:3: " + tooLong + "\"dw " + std::string(37, 'a') + ellipsis + "\"", false},
        {"a 60 KB label",
         "-",
         {{"module\n.loop\n\tdw " + std::string(60000, 'a') + "\n", 1}},
         "song.asm:3: a label of at most 256 characters, found one of 60,000: \"" + std::string(40, 'a') + ellipsis + "\"", false},
        {"1,000,000 order positions naming the last of 65,536 patterns",
         "-",
         {{"module\n.loop\n", 1}, {repeated("\tdw .pffff\n", 1000), 1000}, {"\tdw 0\n\tdw .loop\n", 1}, {patterns, 1}},
         "edition A, 65536 patterns, 1000000 positions, 0 missing", true},
        {"65,536 undefined labels and 65,536 patterns, labels of up to 5 characters", "-", manyLabels(0),
         "edition A, 65536 patterns, 65536 positions, 65536 missing", true},
        {"65,536 undefined labels and 65,536 patterns, labels of 256 characters", "-", manyLabels(256),
         "edition A, 65536 patterns, 65536 positions, 65536 missing", true},
        {"one order position more than 16,777,216",
         "-",
         {{"module\n.loop\n", 1}, {repeated("\tdw t\n", 1024), 16385}},
         "song.asm:16777219: at most 16,777,216 order positions, found more", true},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.what);
        const ProbeRun run = probe(bound.path, bound.pieces);
        EXPECT_EQ(run.out, bound.out);
        EXPECT_EQ(run.status, bound.out.rfind("edition ", 0) == 0 ? 0 : 1);
        const long heldKiB = run.peakKiB - baseline.peakKiB;
        const long allowedKiB =
            bound.heldByInput ? static_cast<long>(streamSize(bound.pieces) / 1024) + 32 * 1024 : 4 * 1024;
        std::printf("  %s: %ld KiB over a small song's %ld KiB (at most %ld)\n", bound.what, heldKiB,
                    baseline.peakKiB, allowedKiB);
        if (!sanitized) {
            EXPECT_GT(run.peakKiB, 0);
            EXPECT_LE(heldKiB, allowedKiB);
        }
    }
}

}  // namespace
