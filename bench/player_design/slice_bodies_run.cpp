// Checks slice_bodies.py's bodies on libz80ex: assembled with a stub slice
// that only waits (slice_bodies.sh), they run 250 cells over a ring holding
// four channels' changes of S (values 4, 6, 10 and 16, at most four high),
// and every cell must be 137 or 138 T in turn, every pulse 12 S T wide at
// the same place, and S the exact count of the channels high.
//   slice_bodies_run BINARY
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "bare_z80.h"

namespace {

constexpr int origin = 0x8000, firstPage = 0x80, lastPage = 0x84, ring = 0x9000, program = 0x9300;
constexpr int cells = 250;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: slice_bodies_run BINARY\n");
        return 2;
    }
    BareMachine machine;
    std::ifstream binary(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    std::copy(code.begin(), code.end(), machine.memory.begin() + origin);
    // Cell k's exact S; the ring holds each cell's change for the cell after.
    std::vector<int> exact(cells + 1);
    for (int k = 0; k <= cells; ++k)
        for (int v : {4, 6, 10, 16}) exact[static_cast<std::size_t>(k)] += k >= 2 && (k - 2) % v * 2 < v;
    for (int k = 1; k <= cells; ++k)
        machine.memory[static_cast<std::size_t>(ring + k - 1)] =
            static_cast<std::uint8_t>(exact[static_cast<std::size_t>(k)] - exact[static_cast<std::size_t>(k - 1)]);

    Z80EX_CONTEXT* cpu = bareCpu(machine);
    z80ex_set_reg(cpu, regBC, 0x10fe);
    z80ex_set_reg(cpu, regDE, ring);
    z80ex_set_reg(cpu, regHL, firstPage * 256);
    z80ex_set_reg(cpu, regSP, program);
    z80ex_set_reg(cpu, regPC, firstPage * 256);
    std::vector<std::uint64_t> starts{0};
    while (starts.size() <= cells) {
        machine.elapsed += static_cast<std::uint64_t>(z80ex_step(cpu));
        const int pc = z80ex_get_reg(cpu, regPC);
        if (z80ex_last_op_type(cpu) == 0 && (pc >> 8) >= firstPage && (pc >> 8) <= lastPage && (pc & 0x7f) == 0)
            starts.push_back(machine.elapsed);
    }
    z80ex_destroy(cpu);

    int lengths = 0, wrong = 0;
    std::vector<long> centres;
    const std::vector<std::pair<std::uint64_t, int>> edges = beeperEdges(machine.writes);
    std::size_t e = 0;
    for (std::size_t k = 0; k < cells; ++k) {
        lengths += starts[k + 1] - starts[k] != (k % 2 == 0 ? 137u : 138u);
        std::vector<std::pair<std::uint64_t, int>> in;
        while (e < edges.size() && edges[e].first < starts[k + 1]) in.push_back(edges[e++]);
        int s = in.empty() ? 0 : -1;
        if (in.size() == 2 && (in[1].first - in[0].first) % 12 == 0) {
            s = static_cast<int>((in[1].first - in[0].first) / 12);
            centres.push_back(static_cast<long>(in[0].first + in[1].first - 2 * starts[k]));
        }
        wrong += s != exact[k];
    }
    if (centres.empty()) {
        std::printf("no pulse\n");
        return 1;
    }
    const auto [least, most] = std::minmax_element(centres.begin(), centres.end());
    std::printf("%d cells: %d not 137 and 138 T in turn, %d whose S is not the exact count; pulse centres %.1f to %.1f T\n",
                cells, lengths, wrong, static_cast<double>(*least) / 2, static_cast<double>(*most) / 2);
    return lengths == 0 && wrong == 0 && *least == *most ? 0 : 1;
}
