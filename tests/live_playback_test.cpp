// korvelplay --play against a real PulseAudio that the test starts, in a
// folder of its own, with a null sink: what the sink's monitor records is
// the file korvelplay writes of the same song and options, sample for
// sample; Ctrl-C silences it at once, and ends it even with the server
// stopped; the status line fits the terminal; with no server it says so
// and places nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "external_tools.h"
#include "generated_modules.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "worked_example.h"

namespace {

const std::string korvelplay = KORVELPLAY_PATH;
constexpr int rate = 44100;

// A program run in the background, its standard output on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Standard error goes to the pipe too with withErrors, or to errorsTo.
Child start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            bool withErrors = false, int errorsTo = -1) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        if (withErrors) dup2(pipeEnds[1], 2);
        if (errorsTo >= 0) dup2(errorsTo, 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<short> readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// What a child printed on from (its pipe, a terminal), read until it
// holds text, or until its end: false when it ended without it (text
// empty: true at its end). The child's output holds the test, no clock: one
// that never prints it runs into the test's time limit.
bool readUntil(int from, std::string& printed, const std::string& text) {
    while (text.empty() || printed.find(text) == std::string::npos) {
        char block[4096];
        const ssize_t got = read(from, block, sizeof block);
        if (got <= 0) return text.empty();
        printed.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// Two patterns of four rows at #0800 (0.14 s a row) in edition A: tones in
// channels 1 and 2, a drum in row 0 of each; the loop at position 1.
const char* const song =
    "module\n\tdw .p00\n.loop\n\tdw .p01\n\tdw 0\n\tdw .loop\n"
    ".p00\n\tdw #0800\n\tdb #f0,#18,#30,#00,#00,#00,#00,#00,#00\n\tdb     #20,#30,#00,#00,#00,#00,#00,#00\n"
    "\tdb     #18,#40,#00,#00,#00,#00,#00,#00\n\tdb     #24,#40,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"
    ".p01\n\tdw #0800\n\tdb #f3,#30,#18,#00,#00,#00,#00,#00,#00\n\tdb     #30,#20,#00,#00,#00,#00,#00,#00\n"
    "\tdb     #28,#18,#00,#00,#00,#00,#00,#00\n\tdb     #00,#24,#00,#00,#00,#00,#00,#00\n\tdb #ff\n";

// One pattern of rows rows at #0800 (0.14 s a row) in edition A, a tone in
// channel 1; its report says "edition A: 1 order position, 1 pattern,
// ROWS rows".
std::string oneTone(int rows) {
    std::string text = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0800\n";
    for (int r = 0; r < rows; ++r) text += "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n";
    return text + "\tdb #ff\n";
}

std::string longSong() { return oneTone(200); }  // 28 s

class SoundServer : public ::testing::Test {
protected:
    TempDir dir;
    std::string pulseaudio;
    Child recorder;
    std::vector<short> recorded;
    std::thread reading;

    void SetUp() override {
        pulseaudio = findTool("pulseaudio");
        const std::string parec = findTool("parec");
        if (pulseaudio.empty() || parec.empty()) {
            if (toolsRequired()) FAIL() << "pulseaudio or parec is not installed (./quickstart test installs them)";
            GTEST_SKIP() << "pulseaudio and parec (pulseaudio-utils) are not installed";
        }
        // The server's files, and the clients' way to it, in the test's folder.
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(name, dir.path.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + dir.file("native")).c_str(), 1);
        // --daemonize returns once the server is ready. The sink takes no
        // rewinds: with them, the monitor would miss the start of a new
        // stream, mixed into what it had already handed out.
        const ProcessResult server = runProcess(
            pulseaudio,
            {"-n", "--daemonize=yes", "--exit-idle-time=-1", "--log-target=file:" + dir.file("server.log"),
             "-L", "module-null-sink sink_name=korvel rate=44100 channels=1 format=s16le norewinds=1",
             "-L", "module-native-protocol-unix socket=" + dir.file("native") + " auth-anonymous=1"},
            dir.path.string());
        ASSERT_EQ(server.status, 0) << server.err << readText(dir.file("server.log"));
        recorder = start(parec,
                         {"-d", "korvel.monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                          "--latency-msec=20"},
                         dir.path.string());
        ASSERT_GE(recorder.pid, 0);
        // The monitor of an idle sink records silence: its first bytes say
        // that the recording runs.
        pollfd ready{recorder.out, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, -1), 1) << "parec records nothing";
        reading = std::thread([this] {
            short block[4096];
            ssize_t got;
            while ((got = read(recorder.out, block, sizeof block)) > 0) {
                std::lock_guard<std::mutex> hold(lock);
                recorded.insert(recorded.end(), block, block + got / 2);
                grown.notify_all();
            }
        });
    }

    void TearDown() override {
        if (recorder.pid > 0) {
            kill(recorder.pid, SIGTERM);
            waitFor(recorder.pid);
        }
        if (reading.joinable()) reading.join();
        if (recorder.out >= 0) close(recorder.out);
        if (!pulseaudio.empty()) runProcess(pulseaudio, {"--kill"}, dir.path.string());
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SERVER"})
            unsetenv(name);
    }

    std::mutex lock;
    std::condition_variable grown;

    std::vector<short> recording() {
        std::lock_guard<std::mutex> hold(lock);
        return recorded;
    }

    // The recording once it holds count samples past its first sound; the
    // sound server's monitor holds the test, no clock.
    std::vector<short> recordingOf(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        grown.wait(hold, [&] {
            std::size_t first = 0;
            while (first < recorded.size() && recorded[first] == 0) ++first;
            return first + count <= recorded.size();
        });
        return recorded;
    }
};

std::size_t firstSound(const std::vector<short>& samples) {
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    return first;
}

TEST_F(SoundServer, PlaysWhatTheFileRenderHolds) {
    writeFile(dir.file("song.asm"), song);
    const ProcessResult played =
        runProcess(korvelplay, {"song.asm", "--play", "-o", "song.wav", "--mute", "2", "--from", "1", "--loops", "3"},
                   dir.path.string());
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "");  // no status line off a terminal
    EXPECT_NE(played.out.find("\nthe audio: song.wav\n"), std::string::npos) << played.out;
    const std::vector<short> file = readWav(dir.file("song.wav"));
    ASSERT_GT(file.size(), static_cast<std::size_t>(rate));
    const std::size_t fileStart = firstSound(file);
    const std::vector<short> heard = recordingOf(file.size() - fileStart);
    const std::size_t heardStart = firstSound(heard);
    ASSERT_LE(heardStart + file.size() - fileStart, heard.size()) << "the recording is short";
    const std::vector<short> sounded(heard.begin() + static_cast<std::ptrdiff_t>(heardStart),
                                     heard.begin() + static_cast<std::ptrdiff_t>(heardStart + file.size() - fileStart));
    const std::vector<short> expected(file.begin() + static_cast<std::ptrdiff_t>(fileStart), file.end());
    std::size_t same = 0;
    while (same < expected.size() && sounded[same] == expected[same]) ++same;
    EXPECT_EQ(same, expected.size()) << "the first " << same << " samples of " << expected.size() << " match";
}


// The names in a folder.
std::vector<std::string> listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Ctrl-C while it plays: the sound stops within a tenth of a second or so
// (what the server holds is dropped), and korvelplay ends with 130.
TEST_F(SoundServer, CtrlCStopsTheSoundAtOnce) {
    writeFile(dir.file("long.asm"), longSong());
    Child player = start(korvelplay, {"long.asm", "--play"}, dir.path.string());
    ASSERT_GE(player.pid, 0);
    // Once it sounds, a second of it, then Ctrl-C.
    recordingOf(rate);
    ASSERT_NE(firstSound(recording()), recording().size()) << "nothing sounds";
    kill(player.pid, SIGINT);
    const std::size_t atStop = recording().size();
    EXPECT_EQ(waitFor(player.pid), 130);
    close(player.out);
    // Half a second after the stop, the monitor is silent.
    const std::vector<short> after = recordingOf(recording().size() + rate);
    const std::size_t quiet = atStop + rate / 2;
    ASSERT_GT(after.size(), quiet + rate / 4);
    EXPECT_EQ(firstSound(std::vector<short>(after.begin() + static_cast<std::ptrdiff_t>(quiet), after.end())),
              after.size() - quiet);
}

// Ctrl-C with the sound server stopped, so that every call into it waits:
// korvelplay ends all the same, with 130, and leaves its files as they were.
TEST_F(SoundServer, CtrlCEndsItWhileTheServerIsStopped) {
    writeFile(dir.file("long.asm"), longSong());
    Child player = start(korvelplay, {"long.asm", "--play", "-o", "long.wav"}, dir.path.string());
    ASSERT_GE(player.pid, 0);
    recordingOf(rate / 2);
    ASSERT_NE(firstSound(recording()), recording().size()) << "nothing sounds";
    const std::vector<std::string> files = listing(dir);
    const std::vector<std::uint8_t> wav = readFile(dir.file("long.wav"));
    const pid_t server = static_cast<pid_t>(std::stol(readText(dir.file("pid"))));
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    kill(player.pid, SIGINT);
    // It ends while the server stays stopped; one that waited for the
    // server would hang here until the test's time runs out.
    EXPECT_EQ(waitFor(player.pid), 130);
    kill(server, SIGCONT);
    close(player.out);
    EXPECT_EQ(listing(dir), files);
    EXPECT_TRUE(readFile(dir.file("long.wav")) == wav);
}

// The columns a terminal's cursor reaches writing text, \r and \n taking
// it back to the first.
std::size_t widest(const std::string& text) {
    std::size_t column = 0, most = 0;
    for (const char c : text) {
        column = c == '\r' || c == '\n' ? 0 : column + 1;
        most = std::max(most, column);
    }
    return most;
}

// On a terminal 30 columns wide, then 20, the status line stops a column
// short of the edge, so that it never wraps, and it is cleared at the end.
TEST_F(SoundServer, StatusLineFitsTheTerminal) {
    writeFile(dir.file("long.asm"), longSong());
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(side, 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 30;
    ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
    Child player = start(korvelplay, {"long.asm", "--play"}, dir.path.string(), false, side);
    close(side);
    ASSERT_GE(player.pid, 0);
    std::string shown;
    EXPECT_TRUE(readUntil(terminal, shown, "\rkorvelplay: position 00, patt\r")) << shown;
    size.ws_col = 20;
    ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
    EXPECT_TRUE(readUntil(terminal, shown, "\rkorvelplay: positio\r")) << shown;
    const std::size_t narrowed = shown.rfind("\rkorvelplay: positio\r");
    kill(player.pid, SIGINT);
    EXPECT_TRUE(readUntil(terminal, shown, ""));
    EXPECT_EQ(waitFor(player.pid), 130);
    close(player.out);
    close(terminal);
    EXPECT_LE(widest(shown.substr(0, narrowed)), 29u) << shown;
    EXPECT_LE(widest(shown.substr(narrowed)), 19u) << shown;
    const std::string cleared = "\r" + std::string(19, ' ') + "\r";
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), cleared.size())), cleared) << shown;
}

// Ten patterns of four rows at #0800, pattern k holding value base + 4k in
// channel 1: 0.5632 s a position.
std::string steps(int base) {
    std::string text = "module\n.loop\n";
    for (int k = 0; k < 10; ++k) text += "\tdw .p0" + std::to_string(k) + "\n";
    text += "\tdw 0\n\tdw .loop\n";
    for (int k = 0; k < 10; ++k) {
        char row[64];
        std::snprintf(row, sizeof row, "\tdb     #%2.2x,#00,#00,#00,#00,#00,#00,#00\n", base + 4 * k);
        text += ".p0" + std::to_string(k) + "\n\tdw #0800\n" + row + row + row + row + "\tdb #ff\n";
    }
    return text;
}

// --watch --play: a song saved while it plays goes on from the order
// position playing, sounding as the file render of the new song from there.
TEST_F(SoundServer, ASavedSongPlaysOnFromThePositionPlaying) {
    writeFile(dir.file("new.asm"), steps(0x30));
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(runProcess(korvelplay, {"new.asm", "--from", std::to_string(k), "-o", "new" + std::to_string(k) + ".wav"},
                             dir.path.string())
                      .status,
                  0);
    writeFile(dir.file("song.asm"), steps(0x18));
    ASSERT_EQ(runProcess(korvelplay, {"song.asm", "-o", "old.wav"}, dir.path.string()).status, 0);
    Child player = start(korvelplay, {"song.asm", "--watch", "--play"}, dir.path.string());
    ASSERT_GE(player.pid, 0);
    std::string printed;
    ASSERT_TRUE(readUntil(player.out, printed, "korvelplay: watching song.asm; Ctrl-C stops\n")) << printed;
    recordingOf(rate * 3 / 2);
    writeFile(dir.file("song.asm"), steps(0x30));
    ASSERT_TRUE(readUntil(player.out, printed, "korvelplay: song.asm changed:\n")) << printed;
    const std::vector<short> heard = recordingOf(rate * 4);
    kill(player.pid, SIGINT);
    EXPECT_EQ(waitFor(player.pid), 130);
    close(player.out);

    // Where the old song stops in the recording, and which position of the
    // new one follows.
    const std::vector<short> old = readWav(dir.file("old.wav"));
    const std::size_t oldStart = firstSound(old), heardStart = firstSound(heard);
    std::size_t same = 0;
    while (heardStart + same < heard.size() && oldStart + same < old.size() &&
           heard[heardStart + same] == old[oldStart + same])
        ++same;
    const std::size_t perPosition = static_cast<std::size_t>(rate) * 5632 / 10000;
    ASSERT_GT(same, static_cast<std::size_t>(rate)) << "the old song did not play first";
    int followed = -1;
    for (int k = 0; k < 10 && followed < 0; ++k) {
        const std::vector<short> next = readWav(dir.file("new" + std::to_string(k) + ".wav"));
        const std::size_t from = firstSound(next);
        ASSERT_GT(next.size(), from + static_cast<std::size_t>(rate) / 5);
        const auto at = std::search(heard.begin() + static_cast<std::ptrdiff_t>(heardStart + same), heard.end(),
                                    next.begin() + static_cast<std::ptrdiff_t>(from),
                                    next.begin() + static_cast<std::ptrdiff_t>(from) + rate / 5);
        if (at != heard.end()) followed = k;
    }
    // The position heard when the save was read: the old song's last
    // samples were still a tenth of a second or so behind.
    const int playing = static_cast<int>((oldStart + same) / perPosition);
    EXPECT_TRUE(followed == playing || followed == playing - 1) << followed << " after " << playing;
}

// No server at the socket's path: one line, and the files that -o, --tap
// and --roll name stay as they were, or are not made.
TEST(NoSoundServer, SaysSoInOneLineAndPlacesNothing) {
    TempDir dir;
    writeFile(dir.file("song.asm"), song);
    ASSERT_EQ(runProcess(korvelplay, {"song.asm", "--mute", "1", "-o", "old.wav", "--tap", "old.tap"}, dir.path.string())
                  .status,
              0);
    const std::vector<std::uint8_t> wav = readFile(dir.file("old.wav")), tap = readFile(dir.file("old.tap"));
    setenv("PULSE_SERVER", ("unix:" + dir.file("none")).c_str(), 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.asm", "--play"},
          std::vector<std::string>{"song.asm", "--play", "-o", "old.wav", "--tap", "old.tap", "--roll", "song.svg"}}) {
        const ProcessResult r = runProcess(korvelplay, args, dir.path.string());
        EXPECT_EQ(r.status, 1) << args.size();
        EXPECT_EQ(r.err, "korvelplay: error: cannot play through the sound server: Connection refused\n");
        EXPECT_EQ(r.out.find("the audio:"), std::string::npos) << r.out;
    }
    unsetenv("PULSE_SERVER");
    EXPECT_TRUE(readFile(dir.file("old.wav")) == wav);
    EXPECT_TRUE(readFile(dir.file("old.tap")) == tap);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"old.tap", "old.wav", "song.asm"}));
}

// --watch while the module is rewritten: the report's changes follow each
// whole file; a half-written one is an error, and the next whole one is
// read again.
TEST(Watch, FollowsTheModuleAsItIsRewritten) {
    TempDir dir;
    writeFile(dir.file("song.xm"), writeXmModule(workedExampleModule()));
    Child watcher = start(korvelplay, {"song.xm", "--edition", "a", "--no-audio", "--watch"}, dir.path.string(), true);
    ASSERT_GE(watcher.pid, 0);
    std::string printed;
    ASSERT_TRUE(readUntil(watcher.out, printed, "\nkorvelplay: watching song.xm; Ctrl-C stops\n")) << printed;
    const std::string before = printed.substr(0, printed.find("\nkorvelplay: watching"));
    EXPECT_NE(before.find("edition A: 2 order positions"), std::string::npos) << before;

    const std::vector<std::uint8_t> typical = writeXmModule(typicalModule());
    writeFile(dir.file("song.xm"), typical);
    ASSERT_TRUE(readUntil(watcher.out, printed, "  + edition A: 20 order positions")) << printed;
    const std::size_t changed = printed.find("\nkorvelplay: song.xm changed:\n");
    ASSERT_NE(changed, std::string::npos) << printed;
    EXPECT_NE(printed.find("  - edition A: 2 order positions", changed), std::string::npos) << printed;

    // Half a module: the tracker has not finished writing it.
    writeFile(dir.file("song.xm"), std::vector<std::uint8_t>(typical.begin(), typical.begin() + 100));
    ASSERT_TRUE(readUntil(watcher.out, printed, "korvelplay: error: song.xm: ")) << printed;
    const std::size_t error = printed.find("korvelplay: error: song.xm: ");
    writeFile(dir.file("song.xm"), writeXmModule(workedExampleModule()));
    ASSERT_TRUE(readUntil(watcher.out, printed, "  + edition A: 2 order positions")) << printed;
    EXPECT_NE(printed.find("  - edition A: 20 order positions", error), std::string::npos) << printed;

    int status = 0;
    EXPECT_EQ(waitpid(watcher.pid, &status, WNOHANG), 0);  // still watching
    kill(watcher.pid, SIGINT);
    EXPECT_EQ(waitFor(watcher.pid), 128 + SIGINT);
    close(watcher.out);
}

// korvelplay --no-audio --watch on path in dir, once it says it watches.
Child startWatching(const TempDir& dir, const std::string& path, std::string& printed) {
    Child watcher = start(korvelplay, {path, "--no-audio", "--watch"}, dir.path.string(), true);
    EXPECT_TRUE(readUntil(watcher.out, printed, "\nkorvelplay: watching " + path + "; Ctrl-C stops\n")) << printed;
    return watcher;
}

void stopWatching(const Child& watcher) {
    kill(watcher.pid, SIGINT);
    EXPECT_EQ(waitFor(watcher.pid), 128 + SIGINT);
    close(watcher.out);
}

std::string rowsAdded(int rows) {
    return "  + edition A: 1 order position, 1 pattern, " + std::to_string(rows) + " rows,";
}

// What is not a regular file is not read again: a FIFO would hold the
// program until something wrote to it, a device might never end. Each is
// refused in one line, and the next file saved is read.
TEST(Watch, RefusesWhatIsNotARegularFile) {
    const std::vector<std::function<int(const TempDir&)>> puts{
        [](const TempDir& dir) { return mkfifo(dir.file("other").c_str(), 0600); },
        [](const TempDir& dir) { return symlink("/dev/zero", dir.file("other").c_str()); },
    };
    for (std::size_t k = 0; k < puts.size(); ++k) {
        TempDir dir;
        writeFile(dir.file("song.asm"), oneTone(2));
        std::string printed;
        Child watcher = startWatching(dir, "song.asm", printed);
        ASSERT_EQ(puts[k](dir), 0) << k;
        ASSERT_EQ(rename(dir.file("other").c_str(), dir.file("song.asm").c_str()), 0);
        EXPECT_TRUE(readUntil(watcher.out, printed, "korvelplay: error: cannot read song.asm: not a regular file\n"))
            << k << printed;
        writeFile(dir.file("other"), oneTone(3));
        ASSERT_EQ(rename(dir.file("other").c_str(), dir.file("song.asm").c_str()), 0);
        EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(3))) << k << printed;
        stopWatching(watcher);
    }
}

// The song's folder removed, or renamed away, and made again: the song
// saved into the new folder is read, and what is written into the old one
// once renamed is not looked for.
TEST(Watch, WatchesTheFolderMadeAgain) {
    for (const bool renamed : {false, true}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path / "sub");
        writeFile(dir.file("sub/song.asm"), oneTone(2));
        std::string printed;
        Child watcher = startWatching(dir, "sub/song.asm", printed);
        if (renamed) {
            std::filesystem::rename(dir.path / "sub", dir.path / "old");
            writeFile(dir.file("old/song.asm"), oneTone(4));
        } else {
            std::filesystem::remove_all(dir.path / "sub");
        }
        std::filesystem::create_directory(dir.path / "sub");
        writeFile(dir.file("sub/song.asm"), oneTone(3));
        EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(3))) << renamed << printed;
        EXPECT_EQ(printed.find("cannot read"), std::string::npos) << renamed << printed;
        stopWatching(watcher);
    }
}

// The song a link into another folder: the file it leads to saved in place
// and by a rename over it, then the link turned to a file in a third folder
// and that saved.
TEST(Watch, SeesSavesToWhatALinkLeadsTo) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "a");
    std::filesystem::create_directory(dir.path / "b");
    writeFile(dir.file("b/real.asm"), oneTone(2));
    ASSERT_EQ(symlink("../b/real.asm", dir.file("a/song.asm").c_str()), 0);
    std::string printed;
    Child watcher = startWatching(dir, "a/song.asm", printed);
    writeFile(dir.file("b/real.asm"), oneTone(3));
    EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(3))) << printed;
    writeFile(dir.file("b/next.asm"), oneTone(4));
    ASSERT_EQ(rename(dir.file("b/next.asm").c_str(), dir.file("b/real.asm").c_str()), 0);
    EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(4))) << printed;
    writeFile(dir.file("third.asm"), oneTone(5));
    ASSERT_EQ(symlink("../third.asm", dir.file("a/link").c_str()), 0);
    ASSERT_EQ(rename(dir.file("a/link").c_str(), dir.file("a/song.asm").c_str()), 0);
    EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(5))) << printed;
    writeFile(dir.file("third.asm"), oneTone(6));
    EXPECT_TRUE(readUntil(watcher.out, printed, rowsAdded(6))) << printed;
    stopWatching(watcher);
}

}  // namespace
