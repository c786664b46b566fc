// The time korvelplay spends on a module in its own process, without
// starting up: the one conversion pass with the song source's text, the
// report and the module report, as the web page does them. Prints the mean
// of runs runs in milliseconds, for the web page's test to hold its own
// against.
//   module_report_time MODULE a|b RUNS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "module_report.h"
#include "module_song.h"
#include "song_report.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: module_report_time MODULE a|b RUNS\n", stderr);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(in);
    const EditionProfile& profile = std::strcmp(argv[2], "b") == 0 ? editionB : editionA;
    const int runs = std::atoi(argv[3]);
    double total = 0;
    for (int run = -5; run < runs; ++run) {  // five to warm up
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        if (out == nullptr) return 1;
        const auto start = std::chrono::steady_clock::now();
        std::FILE* module = fmemopen(bytes.data(), bytes.size(), "rb");
        if (module == nullptr) return 1;
        ModuleSource source;
        source.in = module;
        const ModuleSong song = songFromModule(source, argv[1], profile, out);
        if (song.converted) {
            printSongReport(out, song.song);
            printModuleReport(out, song);
        }
        std::fclose(module);
        std::fclose(out);
        if (run >= 0) total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::free(text);
    }
    std::printf("%.4f\n", runs > 0 ? total / runs : 0.0);
    return 0;
}
