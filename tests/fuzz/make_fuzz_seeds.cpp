// Writes the fuzzers' seed inputs: make_fuzz_seeds converter-dir tape-dir song-source-dir
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "generated_modules.h"
#include "in_memory_runs.h"
#include "worked_example.h"
#include "xm_module_writer.h"

namespace {

// Creates or overwrites the file at path, in binary so that no byte is translated. ofstream makes
// no directories: when the folder does not exist the open fails, the write does nothing and the
// result is false.
bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Packs a command line and its input file into one seed: a byte with the number of arguments, each
// argument ended by a zero byte, then the input up to the end. {"-h"} with input 1, 2, 3 becomes
// 01 2d 68 00 01 02 03. The count must fit in one byte, and an argument must hold no zero byte, or
// it would read as two.
std::vector<std::uint8_t> tapeSeed(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input) {
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(args.size())};
    for (const std::string& a : args) {
        seed.insert(seed.end(), a.begin(), a.end());
        seed.push_back(0);
    }
    seed.insert(seed.end(), input.begin(), input.end());
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: make_fuzz_seeds converter-dir tape-dir song-source-dir\n");
        return 1;
    }
    const std::string modules = argv[1], tapes = argv[2], songs = argv[3];

    std::vector<XmModule> seeds = {workedExampleModule(), largestModule(1), truncatedManyPatternModule()};
    XmModule compact = workedExampleModule();
    compact.compactHeader = true;
    // Position 7 lies past the end of the two-entry order list set next.
    compact.restartPosition = 7;
    compact.orders = {0, 3};
    seeds.push_back(compact);
    XmModule empty = workedExampleModule();
    empty.patterns[0].data = std::vector<std::uint8_t>{};
    // The worked pattern follows the emptied one, so rows with notes still come after a pattern
    // without data.
    empty.patterns.push_back(workedExampleModule().patterns[0]);
    empty.defaultBpm = 0;
    seeds.push_back(empty);
    // A key-off that carries an instrument, first in its channel, then a
    // note with no instrument, which plays the key-off's instrument; once
    // an abort in the arranger.
    XmModule keyOff;
    keyOff.channels = 4;
    XmPattern keyOffRows;
    keyOffRows.rows = 4;
    // Row 0 starts a note of instrument 1 in channel 0 and puts key-off, note 97, with instrument
    // 2 in channel 1; row 1 then plays note 49 there with instrument 0, meaning none given.
    setCell(keyOffRows, 4, 0, 0, {49, 1});
    setCell(keyOffRows, 4, 0, 1, {97, 2});
    setCell(keyOffRows, 4, 1, 1, {49, 0});
    keyOff.patterns = {keyOffRows};
    XmSample tone, drum;
    // One cycle of a square wave, 16 samples high and 16 low, looped over its whole length.
    for (int i = 0; i < 32; ++i) tone.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
    tone.loopLength = 32;
    // Noise from a fixed start value, so each run writes the same seed. The unsigned state wraps
    // at 32 bits, and bits 16 to 23 are taken because the low bits of such a generator repeat
    // quickly; the first sample is 108.
    std::uint32_t state = 7;
    for (int i = 0; i < 1200; ++i) {
        state = state * 1103515245u + 12345u;
        drum.data.push_back(static_cast<std::int8_t>(static_cast<std::uint8_t>(state >> 16)));
    }
    // Cells count instruments from 1, so this order makes the tone 1 and the drum 2.
    keyOff.instruments = {{"tone", {tone}, {}}, {"drum", {drum}, {}}};
    seeds.push_back(keyOff);
    bool ok = true;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::vector<std::uint8_t> module = writeXmModule(seeds[i]);
        // &= does not short-circuit: after a failed save the remaining files are still written,
        // and the exit status reports the failure.
        ok &= save(modules + "/seed" + std::to_string(i) + ".xm", module);
        // The song sources both editions write for it, where they convert it.
        for (const EditionProfile* profile : {&editionA, &editionB}) {
            const InMemoryRun run = convertInMemory(module, "seed.xm", *profile);
            // A refused module, or a song source above 100000 bytes, gives no song seed, so
            // numbers may be missing among the .asm files.
            if (run.status != 0 || run.output.size() > 100000) continue;
            const std::string name = songs + "/seed" + std::to_string(i) + (profile == &editionA ? "a" : "b") + ".asm";
            ok &= save(name, std::vector<std::uint8_t>(run.output.begin(), run.output.end()));
        }
    }

    // Hand edits of a song source, each in a form the reader takes or
    // refuses with a message of its own.
    const std::string head = "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #06f7\n";
    const std::string row = "\tdb #18,#00,#15,#00,#00,#00,#00,#00\n";
    const std::string edits[] = {
        head + "\tdb %101,101b,23o,17q,&o17,&h1f,&1f,1$0 ; a\x01" + std::string(1, '\0') + "\n\tdefb #ff\n",
        head + "\tdefm ';','''',\"\\x41\",\"\\101\",\"\\n\",'a',\"\\\"\",0bh ; it's\n\tdb 255\n",
        "module\n.loop\n\tDEFW .p00\n\tdefw 0\n\tdw .loop\n.p00\n\tdw %0000011011110111\n" + row + "\tdb #ff\n",
        head + "\tdb 10+9,-1,(3),'a'+1,1 shl 2,high .p00,$,0\n\tdb #ff\n",
        "module\n.loop\n\tdw .p00\n\tdw 1-1\n",
        "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw #0600 + #f7\n",
        head + "tone equ 24\n" + row + "\tdb #ff\n",
        head + "tone: defl 24\n" + row + "\tdb #ff\n",
        head + row + ".half\n" + row + "\tdb #ff\n",
        head + row + ".p01\n\tdw 1\n" + row + "\tdb #ff\n",
        head + row + "\tdb #ff\n\tend\n",
        head + "\tdb #f0,#18,#00,#15,#00,#00,#00,#00,#00,#00\n",
        "nop\n.loop\n",
        "module\n.loop\n\tdw hl\n\tdw 0\n\tdw .loop\nhl:\n\tdw 1\n\tdb #ff\n",
        head + row + "\tdb #ff\nORG:\n\tdw 1\n\tdb #ff\n",
        head + "\tdb 'a,0,0,0,0,0,0,0 ; \x02\n",
    };
    // The loop must bind by reference, since the file number is the element's distance from the
    // start of the array. Copying from begin to end keeps the zero byte inside the first edit.
    for (const std::string& edit : edits)
        ok &= save(songs + "/edit" + std::to_string(&edit - edits) + ".asm", std::vector<std::uint8_t>(edit.begin(), edit.end()));

    const std::vector<std::uint8_t> small = {1, 2, 3};
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"-h"},
        {"in.bin", "out.tap"},
        {"-r", "in.bin", "out.tap"},
        {"-b", "in.bin", "out.tap", "loader", "10"},
        {"--code", "in.bin", "out.tap", "demo", "40000"},
        {"-c", "missing.bin", "out.tap", "demo", "1"},
        {"-rb", "in.bin", "out.tap"},
        {"-c", "in.bin", "./in.bin", "demo", "32768"},
    };
    for (std::size_t i = 0; i < commands.size(); ++i)
        ok &= save(tapes + "/seed" + std::to_string(i), tapeSeed(commands[i], small));
    // 65536 bytes is one more than a 16-bit length can express.
    ok &= save(tapes + "/long", tapeSeed({"-r", "in.bin", "out.tap"}, std::vector<std::uint8_t>(65536, 7)));
    return ok ? 0 : 1;
}
