// Both programs as processes against the faults a desktop meets: closed
// and unread consoles, a full disk, links and devices as outputs, runs at
// the same time and runs stopped part way. An output that was good before
// a run must survive every failure byte for byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_modules.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "worked_example.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string converterA = XM2KORVEL_A_PATH;
const std::string converterB = XM2KORVEL_B_PATH;
const std::string cassforge = CASSFORGE_PATH;

// The worked example with a fine-tuned note clamped, so that the
// conversion prints a warning.
Bytes warningModule() {
    XmModule m = workedExampleModule();
    setCell(m.patterns[0], m.channels, 2, 3, {96, 1, 0, 0x0E, 0x50});
    return writeXmModule(m);
}

// Runs a shell command line in dir; "$A", "$B" and "$C" name the programs.
ProcessResult shell(const TempDir& dir, const std::string& line) {
    // The first argument after the command line becomes $0, so "sh" fills that place and the
    // programs become $1, $2 and $3. Their paths stay out of the command text, where a space or
    // quote would be read as syntax.
    return runProcess("/bin/sh", {"-c", line, "sh", converterA, converterB, cassforge}, dir.path.string());
}

// Text for a command line, not paths: the quotes keep each expanded path one word, and the numbers
// follow the order of the arguments in shell.
const std::string A = "\"$1\"", B = "\"$2\"", C = "\"$3\"";

// Gives the reference text from an ordinary run in a folder of its own, which leaves the fixture's
// folder untouched. A wrong status is only noted, since ASSERT cannot be used in a function that
// returns a value.
std::string expectedSongSource(const std::string& program) {
    TempDir dir;
    writeFile(dir.file("song.xm"), warningModule());
    const ProcessResult r = runProcess(program, {"song.xm"}, dir.path.string());
    EXPECT_EQ(r.status, 0);
    return readText(dir.file("song.asm"));
}

std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) names.push_back(entry.path().string());
    return names;
}

// A program started with the close of its first temporary output held (see hold_at_staging.cpp).
struct HeldRun {
    // Stays -1 when the socket, the pipe or fork fails. A caller must see a positive value before
    // it sends a signal, because kill on -1 reaches every process it is allowed to signal.
    pid_t pid = -1;
    int hold = -1;  // the test's end of the socket to the held program
    int out = -1;   // the program's standard output and error
};

// Starts program with args in workDir, stdin on /dev/null and no core
// file, with ignoredSignal (unless 0) ignored and fileSizeLimit in force.
HeldRun startHeld(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  int ignoredSignal, rlim_t fileSizeLimit) {
    HeldRun run;
    int hold[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hold) != 0) return run;
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    std::vector<std::string> environment;
    std::string sanitizerOptions = "verify_asan_link_order=0";  // the hold comes before the sanitizer's runtime
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // rfind with position 0 tests for a prefix. An existing ASAN_OPTIONS keeps its settings:
        // "ASAN_OPTIONS=a=1" loses its 13-character prefix and becomes
        // "a=1:verify_asan_link_order=0". Old values of the other two variables are dropped, so
        // the new ones stand alone.
        const std::string v = *variable;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizerOptions = v.substr(13) + ":" + sanitizerOptions;
        else if (v.rfind("LD_PRELOAD=", 0) != 0 && v.rfind("KORVEL_HOLD_FD=", 0) != 0)
            environment.push_back(v);
    }
    environment.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    environment.push_back(std::string("LD_PRELOAD=") + HOLD_AT_STAGING_PATH);
    environment.push_back("KORVEL_HOLD_FD=3");
    // The pointers aim into program, args and environment, which must not change from here to
    // execve. Building both arrays before fork leaves the child no memory to allocate.
    std::vector<char*> envp, argv = {const_cast<char*>(program.c_str())};
    for (const std::string& v : environment) envp.push_back(const_cast<char*>(v.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    envp.push_back(nullptr);
    argv.push_back(nullptr);

    run.pid = fork();
    if (run.pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        // dup2 onto the same number does nothing and would leave close-on-exec set, so a socket
        // that already is descriptor 3 has the flag cleared instead. KORVEL_HOLD_FD names this
        // number.
        if (hold[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(hold[1], 3);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        const rlimit noCore = {0, 0}, fileSize = {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &fileSize);
        // An ignored signal stays ignored across execve, so the program finds it that way from its
        // start.
        if (ignoredSignal != 0) signal(ignoredSignal, SIG_IGN);
        // The signal mask passes through execve too; a signal blocked in the test's process would
        // stay pending in the program instead of stopping it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(workDir.c_str()) == 0) execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the test kept these copies open, reads from the other ends would not see end of file
    // when the program ends.
    close(hold[1]);
    close(out[1]);
    run.hold = hold[0];
    run.out = out[0];
    return run;
}

// Waits for the byte the held program writes; false when it ended first.
bool waitUntilHeld(const HeldRun& run) {
    char byte;
    return read(run.hold, &byte, 1) == 1;
}

// Answers the held program with one byte. MSG_NOSIGNAL turns a program that is already gone into a
// failed expectation, where SIGPIPE could end the whole test process.
void letGo(const HeldRun& run) {
    const char byte = 'g';
    EXPECT_EQ(send(run.hold, &byte, 1, MSG_NOSIGNAL), 1);
}

// Waits for the program to end; gives its output, status and signal.
ProcessResult finish(HeldRun& run) {
    ProcessResult result;
    close(run.hold);
    char chunk[4096];
    // Output is drained before waitpid, since a program blocked on a full pipe would not end. Both
    // its streams share this pipe, so out receives them together and err stays empty.
    for (ssize_t n; (n = read(run.out, chunk, sizeof chunk)) > 0;) result.out.append(chunk, static_cast<std::size_t>(n));
    close(run.out);
    int status = 0;
    if (waitpid(run.pid, &status, 0) != run.pid) return result;
    result.started = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Google Test makes a new fixture for each test, so each begins with its own folder holding a
// module that causes a warning and a three-byte file; the tape sizes expected below rest on those
// three bytes.
class SafeOutput : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        writeFile(dir.file("song.xm"), warningModule());
        writeFile(dir.file("in.bin"), Bytes{1, 2, 3});
    }
};

// With descriptor 1 closed, the next file a program opens could take that number, and its messages
// would land in that file. The exit statuses go through a file, because the shell itself returns
// only the status of its last echo.
TEST_F(SafeOutput, AClosedConsoleNeverBecomesTheOutput) {
    const std::string expected = expectedSongSource(converterA);
    ProcessResult r = shell(dir, A + " song.xm >&-; echo $? >status; " + C + " -c in.bin out.tap demo 32768 >&-; echo $? >>status");
    EXPECT_EQ(readText(dir.file("status")), "0\n0\n");
    EXPECT_EQ(readText(dir.file("song.asm")), expected);
    EXPECT_EQ(readFile(dir.file("out.tap")).size(), 2u + 19 + 2 + 5);
}

TEST_F(SafeOutput, AConsoleNobodyReadsStopsNothing) {
    const std::string expected = expectedSongSource(converterA);
    // The reader is gone before the program prints: the pipe's reader
    // closes its end, then opens the FIFO that holds the program until
    // then, so each write meets a closed pipe every time.
    const std::string held = "read go <gone; ";
    const std::string reader = " | { exec 0<&-; echo >gone; }";
    // The status is saved inside the left-hand group, because a pipeline's own status is that of
    // its last command, here the reader.
    ProcessResult r = shell(dir, "mkfifo gone; { " + held + A + " song.xm; echo $? >status; }" + reader + "; { " + held +
                                     C + " -c in.bin out.tap demo 32768; echo $? >>status; }" + reader);
    EXPECT_EQ(readText(dir.file("status")), "0\n0\n");
    EXPECT_EQ(readText(dir.file("song.asm")), expected);
    EXPECT_EQ(readFile(dir.file("out.tap")).size(), 2u + 19 + 2 + 5);
}

// Messages that cannot be written (a full disk, /dev/full) fail the run
// and leave the old output as it was; nothing goes to standard error.
TEST_F(SafeOutput, AFullConsoleFailsTheRunAndPlacesNothing) {
    writeFile(dir.file("song.asm"), std::string("old song source\n"));
    writeFile(dir.file("out.tap"), std::string("old tape"));
    const ProcessResult convert = shell(dir, A + " song.xm >/dev/full");
    const ProcessResult tape = shell(dir, C + " -c in.bin out.tap demo 32768 >/dev/full");
    EXPECT_EQ(convert.status, 255);
    EXPECT_EQ(convert.err, "");  // everything goes to standard output, which took nothing
    EXPECT_EQ(tape.status, 1);
    EXPECT_EQ(tape.err, "");
    EXPECT_EQ(readText(dir.file("song.asm")), "old song source\n");
    EXPECT_EQ(readText(dir.file("out.tap")), "old tape");
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
}

// An output that is the input under another name, through a symbolic or a
// hard link, is refused before anything is written.
TEST_F(SafeOutput, NoProgramWritesOverItsOwnInput) {
    const Bytes module = readFile(dir.file("song.xm")), input = readFile(dir.file("in.bin"));
    const std::string tapeError = "  error: the output file is the input file; name another.\n";
    // Each line makes its link, if it needs one, and then runs one program. The converters are
    // given no output name, so their rows plant the link at song.asm, the name that follows from
    // song.xm.
    const struct {
        const char* line;
        int status;
        std::string message;  // the end of standard output
        const char* link;     // a symbolic link that must stay one, or null
    } cases[] = {
        {"\"$3\" -r in.bin in.bin", 1, tapeError, nullptr},
        {"\"$3\" -c in.bin ./in.bin demo 32768", 1, tapeError, nullptr},
        {"ln -s in.bin link.tap && \"$3\" -c in.bin link.tap demo 32768", 1, tapeError, "link.tap"},
        {"ln -s ../in.bin sub/link.tap && \"$3\" -b in.bin sub/link.tap demo", 1, tapeError, "sub/link.tap"},
        {"ln in.bin hard.tap && \"$3\" in.bin hard.tap", 1, tapeError, nullptr},
        {"ln -s song.xm song.asm && \"$1\" song.xm", 255, "Error: File song.asm is the module itself\n", "song.asm"},
        {"ln song.xm song.asm && \"$2\" song.xm", 255, "Error: File song.asm is the module itself\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Names left by the row before would make ln fail. Removing a link takes away only that
        // name and leaves the input it leads to.
        fs::remove_all(dir.path / "sub");
        fs::create_directory(dir.path / "sub");
        for (const char* name : {"link.tap", "hard.tap", "song.asm"}) fs::remove(dir.path / name);
        const ProcessResult r = shell(dir, c.line);
        EXPECT_EQ(r.status, c.status);
        // Without this check, output shorter than the message would make the subtraction below
        // wrap round and substr throw.
        ASSERT_GE(r.out.size(), c.message.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message);
        EXPECT_EQ(readFile(dir.file("song.xm")), module);
        EXPECT_EQ(readFile(dir.file("in.bin")), input);
        EXPECT_TRUE(temporaryFiles(dir.path).empty());
        if (c.link != nullptr) {
            EXPECT_TRUE(fs::is_symlink(dir.path / c.link));
        }
    }
}

TEST_F(SafeOutput, AFullDiskLeavesTheOldOutputAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root; the in-memory fault injection covers this";
    const fs::path disk = dir.path / "disk";
    fs::create_directory(disk);
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0);
    XmModule big = workedExampleModule();
    big.patterns[0].rows = 5000;  // a song source of about 200 KB
    // The order matters: the module and the old outputs go in while the 64 KiB disk has room, and
    // only then does the filler take the rest.
    writeFile((disk / "song.xm").string(), writeXmModule(big));
    writeFile((disk / "song.asm").string(), std::string("old song source\n"));
    writeFile((disk / "out.tap").string(), std::string("old tape"));
    const std::string filler = (disk / "filler").string();
    // 100,000 bytes cannot fit in 65,536, so head is meant to fail once the disk is full; its
    // message is thrown away.
    ProcessResult fill = runProcess("/bin/sh", {"-c", "head -c 100000 /dev/zero >" + filler + " 2>/dev/null; true"});
    Bytes payload(60000, 7);
    writeFile(dir.file("big.bin"), payload);

    ProcessResult convert = runProcess(converterA, {"song.xm"}, disk.string());
    ProcessResult tape = runProcess(cassforge, {"-c", dir.file("big.bin"), "out.tap", "demo", "1024"}, disk.string());
    const std::string song = readText((disk / "song.asm").string()), image = readText((disk / "out.tap").string());
    const std::vector<std::string> leftovers = temporaryFiles(disk);
    // Unmounting discards the disk's files, so their contents and names are collected first. A
    // folder cannot be removed while something is mounted on it, so this has to come before the
    // temporary folder is cleared.
    umount(disk.c_str());

    EXPECT_EQ(convert.status, 255);
    EXPECT_EQ(convert.out, "Error: Can't write file song.asm\n");
    EXPECT_EQ(tape.status, 1);
    EXPECT_NE(tape.out.find("  error: cannot write the output file.\n"), std::string::npos);
    EXPECT_EQ(song, "old song source\n");
    EXPECT_EQ(image, "old tape");
    EXPECT_TRUE(leftovers.empty());
}

// A program that renamed its finished file over the link would leave a plain file there and the
// target old, so both the links and their targets are checked.
TEST_F(SafeOutput, ALinkStaysAndItsTargetIsReplaced) {
    const std::string expected = expectedSongSource(converterA);
    fs::create_directory(dir.path / "real");
    writeFile(dir.file("real/song-target.asm"), std::string("old\n"));
    writeFile(dir.file("real/tape-target.tap"), std::string("old"));
    fs::create_symlink("real/song-target.asm", dir.path / "song.asm");
    fs::create_symlink("real/tape-target.tap", dir.path / "out.tap");
    EXPECT_EQ(runProcess(converterA, {"song.xm"}, dir.path.string()).status, 0);
    EXPECT_EQ(runProcess(cassforge, {"in.bin", "out.tap"}, dir.path.string()).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.path / "song.asm"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "out.tap"));
    EXPECT_EQ(readText(dir.file("real/song-target.asm")), expected);
    // The length 5 comes low byte first and counts the bytes after it. The last byte is the XOR of
    // 0xFF and the data: 1 ^ 2 ^ 3 is 0, so it is 0xFF again.
    EXPECT_EQ(readFile(dir.file("real/tape-target.tap")), (Bytes{5, 0, 0xFF, 1, 2, 3, 0xFF ^ 1 ^ 2 ^ 3}));
    EXPECT_TRUE(temporaryFiles(dir.path / "real").empty());
}

// Each link names the other, so following either never reaches a file. One pair serves both
// programs, as each writes to one of the two names. read_symlink gives the stored name without
// following it, which shows that neither link was replaced.
TEST_F(SafeOutput, ALinkLoopIsRefusedAndStays) {
    fs::create_symlink("out.tap", dir.path / "song.asm");
    fs::create_symlink("song.asm", dir.path / "out.tap");
    const ProcessResult convert = runProcess(converterA, {"song.xm"}, dir.path.string());
    EXPECT_EQ(convert.status, 255);
    EXPECT_NE(convert.out.find("Error: Can't create file song.asm\n"), std::string::npos);
    const ProcessResult tape = runProcess(cassforge, {"in.bin", "out.tap"}, dir.path.string());
    EXPECT_EQ(tape.status, 1);
    EXPECT_NE(tape.out.find("  error: cannot write the output file.\n"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(dir.path / "song.asm"), "out.tap");
    EXPECT_EQ(fs::read_symlink(dir.path / "out.tap"), "song.asm");
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
}

// /dev/null takes every write and /dev/full refuses them for lack of space, so each program is
// seen to succeed and to fail on a device. The converter reaches them through a link, since its
// output name follows from its input.
TEST_F(SafeOutput, DevicesAreWrittenDirectly) {
    fs::create_symlink("/dev/null", dir.path / "song.asm");
    ProcessResult toNull = runProcess(converterA, {"song.xm"}, dir.path.string());
    EXPECT_EQ(toNull.status, 0);
    fs::remove(dir.path / "song.asm");
    fs::create_symlink("/dev/full", dir.path / "song.asm");
    ProcessResult toFull = runProcess(converterA, {"song.xm"}, dir.path.string());
    EXPECT_EQ(toFull.status, 255);
    EXPECT_NE(toFull.out.find("Error: Can't write file song.asm\n"), std::string::npos);
    EXPECT_EQ(runProcess(cassforge, {"in.bin", "/dev/null"}, dir.path.string()).status, 0);
    ProcessResult tapeToFull = runProcess(cassforge, {"in.bin", "/dev/full"}, dir.path.string());
    EXPECT_EQ(tapeToFull.status, 1);
    EXPECT_NE(tapeToFull.out.find("  error: cannot write the output file.\n"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir.path / "song.asm"));
}

TEST_F(SafeOutput, NewOutputsTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    ProcessResult r = shell(dir, "umask 027; " + A + " song.xm && " + C + " in.bin out.tap");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(fs::status(dir.path / "song.asm").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(dir.path / "out.tap").permissions(), fs::perms(0640));
    // Neither mode is the 0640 that umask 027 leaves of 0666 for a new file. 0604 also lets others
    // read, which the umask would clear (giving 0600), so its survival shows that the old mode was
    // kept and not masked again.
    fs::permissions(dir.path / "song.asm", fs::perms(0604));
    fs::permissions(dir.path / "out.tap", fs::perms(0600));
    r = shell(dir, "umask 027; " + A + " song.xm && " + C + " in.bin out.tap");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(fs::status(dir.path / "song.asm").permissions(), fs::perms(0604));
    EXPECT_EQ(fs::status(dir.path / "out.tap").permissions(), fs::perms(0600));
}

TEST_F(SafeOutput, ConcurrentRunsLeaveOneCompleteOutput) {
    const std::string a = expectedSongSource(converterA), b = expectedSongSource(converterB);
    // Were both sources equal, the check below could not see a mix of them.
    ASSERT_NE(a, b);
    for (int run = 0; run < 40; ++run) {
        // Both converters write the same song.asm at once, and a clash shows only by chance, hence
        // the repeats. wait without operands returns 0, so the status tells nothing about the
        // converters; the file's contents do.
        ProcessResult r = shell(dir, A + " song.xm >/dev/null & " + B + " song.xm >/dev/null & wait");
        ASSERT_EQ(r.status, 0);
        const std::string result = readText(dir.file("song.asm"));
        ASSERT_TRUE(result == a || result == b) << "run " << run << " left a mix";
    }
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
}

TEST_F(SafeOutput, AStoppedRunLeavesTheOldOutputAndNoTemporaryFile) {
    writeFile(dir.file("in.bin"), Bytes(3000, 7));
    writeFile(dir.file("tune.asm"), std::string("module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #4000\n"
                                                "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n\tdb #ff\n"));
    struct Program {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        const char* output;
        int failure;  // the exit status of a failed run, with its message
        const char* writeError;
    };
    std::vector<Program> programs = {
        {"xm2korvel", converterA, {"song.xm"}, "song.asm", 255, "Error: Can't write file song.asm\n"},
        {"cassforge", cassforge, {"in.bin", "out.tap"}, "out.tap", 1, "  error: cannot write the output file.\n"},
    };
#ifdef KORVELPLAY_PATH
    // Held at its first output, the audio, with the piano roll still to come.
    programs.push_back({"korvelplay", KORVELPLAY_PATH, {"tune.asm", "--rate", "8000", "-o", "tune.wav", "--roll", "tune.svg"},
                        "tune.wav", 1, "korvelplay: error: cannot write tune.wav: File too large\n"});
#endif
    enum class Outcome { EndsBySignal, ReportsWriteFailure, Completes };
    // The system raises SIGXFSZ on a write past RLIMIT_FSIZE. Both rows with it expect the program
    // to outlive it: past the limit the write fails and is reported, and a signal merely sent
    // changes nothing.
    const struct {
        const char* name;
        int signal;
        bool ignoredAtStart;
        bool byFileSizeLimit;  // the signal comes from a write past the limit
        Outcome outcome;
    } stops[] = {
        {"SIGINT", SIGINT, false, false, Outcome::EndsBySignal},
        {"SIGTERM", SIGTERM, false, false, Outcome::EndsBySignal},
        {"SIGHUP", SIGHUP, false, false, Outcome::EndsBySignal},
        {"SIGQUIT", SIGQUIT, false, false, Outcome::EndsBySignal},
        {"SIGXFSZ past the file size limit", SIGXFSZ, false, true, Outcome::ReportsWriteFailure},
        {"SIGXFSZ sent", SIGXFSZ, false, false, Outcome::Completes},
        {"SIGHUP ignored from the start", SIGHUP, true, false, Outcome::Completes},
    };
    const std::string old = "old output\n";
    for (const auto& p : programs) {
        const ProcessResult whole = runProcess(p.program, p.args, dir.path.string());
        ASSERT_EQ(whole.status, 0) << p.name;
        const std::string complete = readText(dir.file(p.output));
        for (const auto& stop : stops) {
            SCOPED_TRACE(std::string(p.name) + ", " + stop.name);
            for (const std::string& leftover : temporaryFiles(dir.path)) fs::remove(leftover);  // from a failed row
            writeFile(dir.file(p.output), old);
            // Each of these outputs is longer than 4 bytes, so writing it meets the limit. The
            // limit covers files and not pipes, so the error message still gets through.
            HeldRun run = startHeld(p.program, p.args, dir.path.string(), stop.ignoredAtStart ? stop.signal : 0,
                                    stop.byFileSizeLimit ? 4 : RLIM_INFINITY);
            ASSERT_GT(run.pid, 0);
            if (!stop.byFileSizeLimit) {
                ASSERT_TRUE(waitUntilHeld(run)) << "the run ended before it placed its output";
                // Held with its output written in part beside the old one.
                EXPECT_EQ(readText(dir.file(p.output)), old);
                // Exactly one, as leftovers were removed before the start; the signal below
                // therefore arrives while there is something to clean up.
                EXPECT_EQ(temporaryFiles(dir.path).size(), 1u);
                ASSERT_EQ(kill(run.pid, stop.signal), 0);
                // The byte goes out only after the signal, so the run has to live through the
                // signal while held. Rows that should end by the signal get no such byte.
                if (stop.outcome == Outcome::Completes) letGo(run);
            }
            const ProcessResult r = finish(run);
            switch (stop.outcome) {
            case Outcome::EndsBySignal:
                EXPECT_EQ(r.signal, stop.signal);
                EXPECT_EQ(readText(dir.file(p.output)), old);
                break;
            case Outcome::ReportsWriteFailure:
                EXPECT_EQ(r.status, p.failure);
                EXPECT_NE((r.out + r.err).find(p.writeError), std::string::npos) << r.out << r.err;
                EXPECT_EQ(readText(dir.file(p.output)), old);
                break;
            case Outcome::Completes:
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(readText(dir.file(p.output)), complete);
                break;
            }
            EXPECT_TRUE(temporaryFiles(dir.path).empty());
        }
    }
}

// Taking "xm" off the end and adding "asm" turns song.xm into song.asm. Done on the path music/x,
// the same step would cut "/x" and give musicasm, outside the folder, so the part after the slash
// must be long enough by itself.
TEST_F(SafeOutput, TheFilesOwnNameMustBeLongEnough) {
    fs::create_directory(dir.path / "music");
    writeFile(dir.file("music/x"), warningModule());
    ProcessResult r = runProcess(converterA, {"music/x"}, dir.path.string());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Error: File name music/x is too short\n");
    EXPECT_FALSE(fs::exists(dir.path / "musicasm"));
    // A default-constructed directory_iterator is the end, so the distance counts entries: the
    // module alone, with no output or temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "music"), fs::directory_iterator()), 1);
}

// An endless input is read no further than its limit: a run that read on
// would never end.
TEST_F(SafeOutput, AnEndlessInputIsRefusedAtOnce) {
    ProcessResult r = runProcess(converterA, {"/dev/zero"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Error: Not XM module\n");
    ProcessResult tape = runProcess(cassforge, {"/dev/zero", dir.file("zero.tap")});
    EXPECT_EQ(tape.status, 1);
    EXPECT_FALSE(fs::exists(dir.path / "zero.tap"));
}

}  // namespace
