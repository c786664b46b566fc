// Turns pasmo's output into C++: the player's bytes as assembled at one
// origin, and the places of its address words, found by comparing them
// with the bytes assembled 0x0101 higher (each such word differs by 0x0101
// there, and nothing else differs); and, in a header, the figures of its
// timing and its octave table as the assembled player has them, the same
// in every edition, and each edition's drum tables, for the model of the
// player (engine/player_timing.h, engine/drum_steps.h). Either output may
// be "-" for none: the player's build writes the bytes, the engine's the
// header.
//
//   player_embed OUT.cpp OUT.h NAME LOW.bin HIGH.bin LOW.sym ORIGIN [NAME LOW.bin HIGH.bin LOW.sym ORIGIN]...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const std::string& name, std::vector<unsigned char>& bytes) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// The value of a symbol in pasmo's symbol file ("name\t\tEQU 08C59H"), or -1.
long symbolValue(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string symbol, equ, value;
        if (!(fields >> symbol >> equ >> value) || symbol != name || value.empty()) continue;
        if (value.back() == 'H' || value.back() == 'h') value.pop_back();
        return std::strtol(value.c_str(), nullptr, 16);
    }
    return -1;
}

// The timing symbols the model takes, by their names in the source and in C++.
struct TimingSymbol {
    const char* source;
    const char* name;
};
constexpr TimingSymbol timingSymbols[] = {{"CH_SLOT_T", "playerChannelSlotTstates"},
                                          {"CTL_SLOT_T", "playerControlSlotTstates"},
                                          {"APPLY_FRAMES", "playerApplyFrames"},
                                          {"ROW_STEP_T", "playerRowStepTstates"},
                                          {"FRAME_STEPS", "playerFrameSteps"}};
constexpr std::size_t octaveEntries = 16;

// The header's text for one edition's figures.
bool symbolsHeader(const std::string& sym, const std::vector<unsigned char>& bytes, long origin, std::string& text) {
    std::ostringstream out;
    for (const TimingSymbol& symbol : timingSymbols) {
        const long value = symbolValue(sym, symbol.source);
        if (value < 0) {
            std::fprintf(stderr, "player_embed: no symbol \"%s\" in %s\n", symbol.source, sym.c_str());
            return false;
        }
        out << "constexpr std::uint64_t " << symbol.name << " = " << value << ";\n";
    }
    const long octave = symbolValue(sym, "octave");
    if (octave < origin || octave - origin + static_cast<long>(octaveEntries) > static_cast<long>(bytes.size())) {
        std::fprintf(stderr, "player_embed: no table \"octave\" within the player in %s\n", sym.c_str());
        return false;
    }
    out << "// The value each value below 16 plays as.\nconstexpr std::uint8_t playerOctave[" << octaveEntries << "] = {";
    for (std::size_t i = 0; i < octaveEntries; ++i)
        out << (i > 0 ? ", " : "") << unsigned(bytes[static_cast<std::size_t>(octave - origin) + i]);
    out << "};\n";
    text = out.str();
    return true;
}

// The header's text for one edition's drums: from each of the eight
// addresses at drums, the steps up to the #20 that ends them, #10 sounding
// and #00 not, as one level a control slot.
bool drumsHeader(const std::string& name, const std::vector<unsigned char>& bytes, long origin, long drums,
                 std::string& text) {
    constexpr int drumCount = 8;
    std::ostringstream levels, starts;
    std::size_t count = 0;
    for (int d = 0; d < drumCount; ++d) {
        const std::size_t entry = static_cast<std::size_t>(drums - origin) + 2 * static_cast<std::size_t>(d);
        if (entry + 1 >= bytes.size()) {
            std::fprintf(stderr, "player_embed: the drum table of edition %s passes the player's end\n", name.c_str());
            return false;
        }
        const long address = bytes[entry] | static_cast<long>(bytes[entry + 1]) << 8;
        std::size_t at = static_cast<std::size_t>(address - origin);
        if (address < origin || at >= bytes.size()) {
            std::fprintf(stderr, "player_embed: drum %d of edition %s lies outside the player\n", d, name.c_str());
            return false;
        }
        starts << (d > 0 ? ", " : "") << count;
        for (; at < bytes.size() && bytes[at] != 0x20; ++at, ++count)
            levels << (count % 32 == 0 ? "\n    " : " ") << ((bytes[at] >> 4) & 1) << ",";
    }
    std::ostringstream out;
    out << "// Edition " << name << "'s drums as the player sounds them, one level a control slot:\n"
        << "// drum d's from playerDrumStart" << name << "[d] to the next start.\n"
        << "constexpr std::uint8_t playerDrumLevels" << name << "[] = {" << levels.str() << "\n};\n"
        << "constexpr std::size_t playerDrumStart" << name << "[" << drumCount + 1 << "] = {" << starts.str() << ", "
        << count << "};\n";
    text = out.str();
    return true;
}

// Writes text to the file name, unless name is "-".
bool writeText(const char* name, const std::string& text) {
    if (std::string(name) == "-") return true;
    std::ofstream file(name, std::ios::binary);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "player_embed: cannot write %s\n", name);
    return static_cast<bool>(file);
}

// The words that differ by #0101 between the assemblies at two origins
// 257 bytes apart: the addresses a relocation moves. False, with a
// message, for a byte that differs in any other way.
bool findRelocations(const std::vector<unsigned char>& low, const std::vector<unsigned char>& high, const char* lowName,
                     std::vector<std::size_t>& relocations) {
    for (std::size_t i = 0; i < low.size(); ++i) {
        if (low[i] == high[i]) continue;
        const unsigned a = low[i] | (i + 1 < low.size() ? static_cast<unsigned>(low[i + 1]) << 8 : 0u);
        const unsigned b = high[i] | (i + 1 < high.size() ? static_cast<unsigned>(high[i + 1]) << 8 : 0u);
        if (i + 1 >= low.size() || ((b - a) & 0xFFFFu) != 0x0101u) {
            std::fprintf(stderr, "player_embed: byte %zu of %s is no address word\n", i, lowName);
            return false;
        }
        relocations.push_back(i++);
    }
    return true;
}

// One edition's player as the generated source holds it.
struct EmbeddedImage {
    const std::string& name;
    const std::vector<unsigned char>& bytes;  // assembled at origin
    const std::vector<std::size_t>& relocations;
    long origin;
    long songWord;  // an offset from the origin
};

// Its bytes and relocations into out, its PlayerImage into images.
void writeImage(std::ostringstream& out, std::ostringstream& images, const EmbeddedImage& image) {
    const std::string& name = image.name;
    out << "const std::uint8_t bytes" << name << "[] = {";
    for (std::size_t i = 0; i < image.bytes.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << unsigned(image.bytes[i]) << ",";
    out << "\n};\nconst std::uint16_t relocations" << name << "[] = {";
    for (std::size_t i = 0; i < image.relocations.size(); ++i)
        out << (i % 12 == 0 ? "\n    " : " ") << image.relocations[i] << ",";
    out << "\n};\n";
    images << "const PlayerImage playerImage" << name << " = {bytes" << name << ", sizeof bytes" << name << ", "
           << image.origin << ", relocations" << name << ", sizeof relocations" << name << " / sizeof relocations"
           << name << "[0], " << image.songWord << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || (argc - 3) % 5 != 0) {
        std::fprintf(stderr, "usage: player_embed OUT.cpp OUT.h NAME LOW.bin HIGH.bin LOW.sym ORIGIN...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by player_embed from pasmo's output; do not edit.\n"
        << "#include \"player_image_data.h\"\n\nnamespace {\n";
    std::ostringstream images;
    std::string symbols, editionTables;
    for (int arg = 3; arg < argc; arg += 5) {
        const std::string name = argv[arg];
        std::vector<unsigned char> low, high;
        if (!readFile(argv[arg + 1], low) || !readFile(argv[arg + 2], high) || low.size() != high.size()) {
            std::fprintf(stderr, "player_embed: %s and %s must be two assemblies of one size\n", argv[arg + 1],
                         argv[arg + 2]);
            return 1;
        }
        const long origin = std::strtol(argv[arg + 4], nullptr, 0);
        const long drums = symbolValue(argv[arg + 3], "drums");
        if (drums < origin || drums - origin >= static_cast<long>(low.size())) {
            std::fprintf(stderr, "player_embed: no symbol \"drums\" within the player in %s\n", argv[arg + 3]);
            return 1;
        }
        const long songAt = symbolValue(argv[arg + 3], "song_at");
        if (songAt < origin || songAt + 3 - origin > static_cast<long>(low.size())) {
            std::fprintf(stderr, "player_embed: no symbol \"song_at\" within the player in %s\n", argv[arg + 3]);
            return 1;
        }
        std::string figures;
        if (!symbolsHeader(argv[arg + 3], low, origin, figures)) return 1;
        if (!symbols.empty() && figures != symbols) {
            std::fprintf(stderr, "player_embed: the editions' timing or octave tables differ (%s)\n", argv[arg + 3]);
            return 1;
        }
        symbols = figures;
        std::string drumTables;
        if (!drumsHeader(name, low, origin, drums, drumTables)) return 1;
        editionTables += drumTables;
        std::vector<std::size_t> relocations;
        if (!findRelocations(low, high, argv[arg + 1], relocations)) return 1;
        writeImage(out, images, {name, low, relocations, origin, songAt + 1 - origin});
    }
    out << "}  // namespace\n\n" << images.str();
    const std::string header = "// Generated by player_embed from pasmo's symbols and bytes; do not edit.\n#pragma once\n\n"
                               "#include <cstddef>\n#include <cstdint>\n\n" + symbols + editionTables;
    return writeText(argv[1], out.str()) && writeText(argv[2], header) ? 0 : 1;
}
