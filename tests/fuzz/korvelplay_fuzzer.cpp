// Fuzzes korvelplay's whole run in memory: the first byte chooses the
// options (edition, loops, outputs, rate, a tape), the rest is the song, a song
// source or a module. Whatever it is fed, the run ends with 0, 1 or 2;
// every error is one short line; a run that fails places nothing, and one
// that succeeds places every output it names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_promise.h"
#include "korvelplay_in_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::vector<std::uint8_t> input(data + 1, data + size);
    std::vector<std::string> args = {"song.in", "--rate", "8000"};
    if (choice & 1) args.insert(args.end(), {"--edition", choice & 2 ? "b" : "a"});
    if (choice & 4) args.insert(args.end(), {"--loops", choice & 8 ? "3" : "1"});
    const bool audio = (choice & 16) == 0;
    const bool roll = (choice & 32) != 0;
    if (!audio) args.push_back("--no-audio");
    if (roll) args.insert(args.end(), {"--roll", "song.svg"});
    if (choice & 64) args.insert(args.end(), {"-o", "song.flac"});
    // A tape, which refuses a song pasmo would refuse, at an origin in one
    // of the forms --org reads.
    const bool tape = (choice & 128) != 0;
    if (tape) args.insert(args.end(), {"--tap", "song.tap", "--org", choice & 8 ? "#9000" : "0x8000"});

    // A song long enough to take more than a moment is read and reported
    // on, but rendered and drawn only when it is short.
    const InMemoryRun report = korvelplayInMemory({"song.in", "--no-audio", "--edition", choice & 2 ? "b" : "a"}, input);
    const std::size_t time = report.messages.find("play time: ");
    if (report.status == 0 && time != std::string::npos && report.messages.compare(time + 11, 2, "0:") != 0) return 0;

    const InMemoryRun run = korvelplayInMemory(args, input);
    require(run.status == 0 || run.status == 1 || run.status == 2, "the status is 0, 1 or 2");
    if (run.status != 0) {
        require(run.errors.rfind("korvelplay: error: ", 0) == 0, "an error says it is one");
        require(run.errors.find('\n') == run.errors.size() - 1, "an error is one line");
        require(run.errors.size() < 400, "an error is short");
        require(run.placed.empty(), "a failed run places nothing");
        return 0;
    }
    require(run.errors.empty(), "a run that succeeds prints no error");
    require(run.placed.size() == static_cast<std::size_t>(audio) + static_cast<std::size_t>(roll) +
                                     static_cast<std::size_t>(tape),
            "a run that succeeds places every output it names");
    return 0;
}
