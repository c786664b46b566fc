// Runs the cell mixer (cell_mixer.asm, assembled to a binary at #8000) on
// libz80ex for eight fixed note values and measures what it plays:
//   cell_mixer_run BINARY V1,...,V8 [EDGES_FILE] [SECONDS]
// It lays out the state the loop starts from (the channels' records, the
// level ring filled up to each channel's lead), runs the loop, and prints
// the cells' lengths, each cell's S against the exact count of the
// channels high at its start, the pulses' widths and centres, and how
// many odd cells wrote a period. The beeper's edges (T-state, level) go to
// EDGES_FILE for signal_model.py.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bare_z80.h"

namespace {

constexpr int origin = 0x8000;
constexpr int base = 0x80;       // the page of S = 0
constexpr int ring = 0x90;       // LEV: the ring of changes of S
constexpr int records = 0x9100;  // the channels' records
constexpr int firstRise = 2;     // every channel rises at cell 2
constexpr int leadMost = 128;

struct Channel {
    int value, high, low, lead;
};

// The lead: at most leadMost, small enough that a period written at the
// lead's end stays within the ring, and with bit 4 clear (OUT (C),B sounds
// low in the alternate set).
int leadFor(int value) {
    int lead = std::min(leadMost, 255 - value);
    if (lead & 0x10) lead = (lead & ~0x1f) | 0x0f;
    return lead;
}

// The exact count of channels high at the start of cell k.
int exactLevel(const std::vector<Channel>& channels, long k) {
    if (k < firstRise) return 0;
    int level = 0;
    for (const Channel& c : channels) level += ((k - firstRise) % c.value) < c.high;
    return level;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cell_mixer_run BINARY V1,...,V8 [EDGES_FILE] [SECONDS]\n");
        return 2;
    }
    std::ifstream binary(argv[1], std::ios::binary);
    std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    std::vector<Channel> channels;
    std::stringstream list(argv[2]);
    for (std::string item; std::getline(list, item, ',');) {
        const int v = std::atoi(item.c_str());
        if (v > 0) channels.push_back({v, (v + 1) / 2, v / 2, leadFor(v)});
    }
    const double seconds = argc > 4 ? std::atof(argv[4]) : 3.0;
    if (code.empty() || channels.empty()) {
        std::fprintf(stderr, "cell_mixer_run: no code or no sounding channel\n");
        return 2;
    }

    BareMachine machine;
    std::copy(code.begin(), code.end(), machine.memory.begin() + origin);
    // Each channel's periods written up to its lead, as the loop would have
    // written them; its record holds its next rise.
    const std::size_t n = channels.size();
    std::vector<int> next(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Channel& c = channels[i];
        int f = firstRise;
        while (f - 2 < c.lead) {
            ++machine.memory[ring * 256 + (f & 255)];
            --machine.memory[ring * 256 + ((f + c.high) & 255)];
            f += c.value;
        }
        next[i] = f & 255;
        const int at = records + 8 * static_cast<int>(i), following = records + 8 * static_cast<int>((i + 1) % n);
        const std::uint8_t record[8] = {static_cast<std::uint8_t>(c.low), static_cast<std::uint8_t>(c.high), 0x10,
                                        static_cast<std::uint8_t>(c.lead), static_cast<std::uint8_t>(next[i]),
                                        static_cast<std::uint8_t>(ring), static_cast<std::uint8_t>(following & 255),
                                        static_cast<std::uint8_t>(following >> 8)};
        std::copy(record, record + 8, machine.memory.begin() + at);
    }
    Z80EX_CONTEXT* cpu = bareCpu(machine);
    z80ex_set_reg(cpu, regBC, 0x8010);
    z80ex_set_reg(cpu, regDE, 0x0000);
    z80ex_set_reg(cpu, regHL, base * 256 + 0x40);
    z80ex_set_reg(cpu, regBC_, static_cast<Z80EX_WORD>(channels[0].lead * 256 + 0x10));
    z80ex_set_reg(cpu, regDE_, static_cast<Z80EX_WORD>(channels[0].high * 256 + channels[0].low));
    z80ex_set_reg(cpu, regHL_, static_cast<Z80EX_WORD>(ring * 256 + next[0]));
    z80ex_set_reg(cpu, regSP, records + 6);
    z80ex_set_reg(cpu, regPC, base * 256 + 0x40);
    z80ex_set_reg(cpu, regIFF1, 0);
    z80ex_set_reg(cpu, regIFF2, 0);

    // Run, noting each cell's start (the entry of a body) and its kind.
    const auto runFor = static_cast<std::uint64_t>(seconds * 3500000.0);
    std::vector<std::uint64_t> starts{0};
    std::vector<int> kinds{0x40};
    while (machine.elapsed < runFor) {
        machine.elapsed += static_cast<std::uint64_t>(z80ex_step(cpu));
        const int pc = z80ex_get_reg(cpu, regPC);
        if (z80ex_last_op_type(cpu) == 0 && (pc >> 8) >= base && (pc >> 8) <= base + 8 &&
            ((pc & 255) == 0x00 || (pc & 255) == 0x40 || (pc & 255) == 0x80)) {
            starts.push_back(machine.elapsed);
            kinds.push_back(pc & 255);
        }
    }
    z80ex_destroy(cpu);

    // (1) The cells' lengths.
    std::map<long, long> lengths;
    for (std::size_t k = 1; k < starts.size(); ++k) ++lengths[static_cast<long>(starts[k] - starts[k - 1])];
    std::printf("cells %zu; lengths:", starts.size() - 1);
    for (const auto& [t, count] : lengths) std::printf(" %ld T x %ld", t, count);
    long misordered = 0;
    for (std::size_t k = 1; k < starts.size(); ++k)
        misordered += static_cast<long>(starts[k] - starts[k - 1]) != (k % 2 == 1 ? 137 : 138);
    std::printf("; not 137 then 138: %ld\n", misordered);

    // The beeper's edges, and the pulse in each cell.
    const std::vector<std::pair<std::uint64_t, int>> edges = beeperEdges(machine.writes);
    if (argc > 3) {
        std::ofstream out(argv[3]);
        for (const auto& [t, level] : edges) out << t << ' ' << level << '\n';
    }
    // (2) Each cell's S, from its pulse's width, against the exact count;
    // and the pulses' widths and centres.
    std::map<long, long> widthMiss, centres;
    long wrong = 0, checked = 0, writes = 0, odd = 0, first = -1, firstMeasured = 0, firstExact = 0;
    std::size_t e = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        std::vector<std::pair<std::uint64_t, int>> inCell;
        while (e < edges.size() && edges[e].first < starts[k + 1]) inCell.push_back(edges[e++]);
        const int exact = exactLevel(channels, static_cast<long>(k));
        int measured = 0;
        if (inCell.size() == 2 && inCell[0].second == 1 && inCell[1].second == 0) {
            const long width = static_cast<long>(inCell[1].first - inCell[0].first);
            measured = static_cast<int>((width + 6) / 12);
            ++widthMiss[width - 12 * exact];
            ++centres[static_cast<long>(inCell[0].first + inCell[1].first) - 2 * static_cast<long>(starts[k])];
        } else if (!inCell.empty()) {
            measured = -1;
        }
        if (measured != exact && first < 0) {
            first = static_cast<long>(k);
            firstMeasured = measured;
            firstExact = exact;
        }
        wrong += measured != exact;
        ++checked;
        if (k % 2 == 1) {
            ++odd;
            writes += kinds[k] == 0x80;
        }
    }
    std::printf("S per cell: %ld of %ld cells differ from the exact count", wrong, checked);
    if (first >= 0) std::printf(" (the first, cell %ld: %ld, exact %ld)", first, firstMeasured, firstExact);
    std::printf("\n");
    std::printf("pulse width - 12 x exact S:");
    for (const auto& [d, count] : widthMiss) std::printf(" %+ld T x %ld", d, count);
    std::printf("\npulse centre, in half T-states from the cell's start:");
    for (const auto& [c, count] : centres) std::printf(" %ld x %ld", c, count);
    double periods = 0;
    for (const Channel& c : channels) periods += 1.0 / c.value;
    std::printf("\nodd cells writing a period: %ld of %ld (%.4f; the channels need %.4f a pair of cells)\n", writes, odd,
                static_cast<double>(writes) / static_cast<double>(odd), 2 * periods);
    return wrong == 0 ? 0 : 1;
}
