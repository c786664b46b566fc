// Runs the cell player (cell_player.asm with a song laid out by
// cell_player_tape.py, assembled to a binary at #8000, or at low_rows) on libz80ex and
// checks what it plays against the song's schedule:
//   cell_player_run BINARY SYMBOLS SCHEDULE [EDGES_FILE] [SECONDS] [KEY_AT KEY_FOR]
// Every cell outside the rows' gaps must start on the grid of 137 and 138 T
// from the first gap's start, with S (from its pulse's width) equal to the
// exact count of the channels high there, each channel counted from the
// start of the row that set its value; the gaps are silent. With a key
// (T-states from the start, and for how long) it checks that the player
// stops and returns as BASIC needs. The beeper's edges (T-state, level) go
// to EDGES_FILE for signal_model.py.
#include <z80ex/z80ex.h>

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

long symbol(const std::string& file, const std::string& name, bool required = true) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string s, equ, v;
        if (!(f >> s >> equ >> v) || s != name) continue;
        if (!v.empty() && (v.back() == 'H' || v.back() == 'h')) v.pop_back();
        return std::strtol(v.c_str(), nullptr, 16);
    }
    if (!required) return -1;
    std::fprintf(stderr, "cell_player_run: no symbol %s\n", name.c_str());
    std::exit(2);
}

struct Row {
    long start, gap, drumPairs;
    std::array<int, 8> values;
    std::vector<int> changed;
};

std::uint64_t cellStart(long k) { return 275u * static_cast<std::uint64_t>(k / 2) + 137u * static_cast<std::uint64_t>(k % 2); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: cell_player_run BINARY SYMBOLS SCHEDULE [EDGES_FILE] [SECONDS] [KEY_AT KEY_FOR]\n");
        return 2;
    }
    std::ifstream binary(argv[1], std::ios::binary);
    std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    const long start = symbol(argv[2], "start"), gap = symbol(argv[2], "gap");
    const int base = static_cast<int>(symbol(argv[2], "BASE"));
    // The schedule, repeated from its loop row on.
    std::ifstream sched(argv[3]);
    std::string word;
    long loop = 0;
    sched >> word >> loop;
    std::vector<Row> rows;
    for (Row r; sched >> r.start >> r.gap;) {
        for (int& v : r.values) sched >> v;
        std::string ch;
        sched >> ch;
        r.changed.clear();
        if (ch != "-") {
            std::stringstream s(ch);
            for (std::string x; std::getline(s, x, ',');) r.changed.push_back(std::atoi(x.c_str()));
        }
        sched >> r.drumPairs;
        rows.push_back(r);
    }
    const double seconds = argc > 5 ? std::atof(argv[5]) : 3.0;
    const auto runFor = static_cast<std::uint64_t>(seconds * 3500000.0);

    BareMachine m;
    // The binary starts at #8000, or at low_rows where rows lie below the player.
    const long low = symbol(argv[2], "low_rows", false);
    const std::size_t loadAt = low >= 0 ? static_cast<std::size_t>(low) : 0x8000;
    if (code.size() > m.memory.size() - loadAt) {
        std::fprintf(stderr, "cell_player_run: the player and its tape pass 65535\n");
        return 2;
    }
    std::copy(code.begin(), code.end(), m.memory.begin() + static_cast<std::ptrdiff_t>(loadAt));
    m.memory[23624] = 0x38;
    if (argc > 7) {
        m.keyAt = std::strtoull(argv[6], nullptr, 10);
        m.keyUntil = m.keyAt + std::strtoull(argv[7], nullptr, 10);
    }
    const std::uint16_t sentinel = 0x1234, stack = 0xff40;
    m.memory[stack - 2] = sentinel & 0xff;
    m.memory[stack - 1] = sentinel >> 8;
    Z80EX_CONTEXT* const cpu = bareCpu(m);
    z80ex_set_reg(cpu, regPC, static_cast<Z80EX_WORD>(start));
    z80ex_set_reg(cpu, regSP, stack - 2);
    z80ex_set_reg(cpu, regIY, 0x5c3a);
    z80ex_set_reg(cpu, regIX, 0x4d21);
    z80ex_set_reg(cpu, regHL_, 0x2758);
    z80ex_set_reg(cpu, regIM, 1);
    z80ex_set_reg(cpu, regIFF1, 1);
    z80ex_set_reg(cpu, regIFF2, 1);

    // CELL_PLAYER_TRACE=name,...: the first times the player reaches those labels.
    std::map<long, std::string> traced;
    if (const char* names = std::getenv("CELL_PLAYER_TRACE")) {
        std::stringstream list(names);
        for (std::string n; std::getline(list, n, ',');) traced[symbol(argv[2], n)] = n;
    }
    int traces = 0;
    // Cell starts: a body's first byte, or the gap's entry.
    std::vector<std::pair<std::uint64_t, int>> entries;  // T-state, 0 body / 1 stub / 2 gap
    bool returned = false;
    std::uint64_t returnedAt = 0;
    while (m.elapsed < runFor) {
        m.elapsed += static_cast<std::uint64_t>(z80ex_step(cpu));
        if (z80ex_last_op_type(cpu) != 0) continue;
        const int pc = z80ex_get_reg(cpu, regPC);
        if (pc == sentinel) {
            returned = true;
            returnedAt = m.elapsed;
            break;
        }
        const int page = pc >> 8, off = pc & 255;
        if (traces < 40 && traced.count(pc) != 0) {
            ++traces;
            std::printf("%s at T %llu\n", traced[pc].c_str(), static_cast<unsigned long long>(m.elapsed));
        }
        if (pc == gap) entries.push_back({m.elapsed, 2});
        else if (page >= base && page <= base + 8 && (off == 0 || off == 0x40 || off == 0x80 || off == 0xc0))
            entries.push_back({m.elapsed, 0});
        else if (page >= base && page <= base + 8 && off == 0xf0)
            entries.push_back({m.elapsed, 1});
        else if (page >= base + 9 && page <= base + 17 && off == 0x40)
            entries.push_back({m.elapsed, 0});
    }
    if (argc > 7) {
        const std::uint16_t sp = z80ex_get_reg(cpu, regSP), iy = z80ex_get_reg(cpu, regIY),
                            ix = z80ex_get_reg(cpu, regIX), hl = z80ex_get_reg(cpu, regHL_);
        const bool iff = z80ex_get_reg(cpu, regIFF1) != 0;
        std::uint64_t lastOut = m.writes.empty() ? 0 : m.writes.back().tstate;
        std::printf("key at %s for %s: %s at T %llu (key up at %llu), last OUT %llu (#%02x); SP %04x IY %04x IX %04x "
                    "HL' %04x IFF %d\n",
                    argv[6], argv[7], returned ? "returned" : "did not return",
                    static_cast<unsigned long long>(returnedAt), static_cast<unsigned long long>(m.keyUntil),
                    static_cast<unsigned long long>(lastOut), m.writes.empty() ? 0 : m.writes.back().value, sp, iy,
                    ix, hl, iff);
        const bool ok = returned && returnedAt >= m.keyUntil && sp == stack && iy == 0x5c3a && ix == 0x4d21 &&
                        hl == 0x2758 && iff && !m.writes.empty() && m.writes.back().value == 7;
        z80ex_destroy(cpu);
        return ok ? 0 : 1;
    }
    z80ex_destroy(cpu);
    if (entries.empty() || entries[0].second != 2) {
        std::fprintf(stderr, "cell_player_run: the player never reached its gap\n");
        return 1;
    }
    const std::uint64_t t0 = entries[0].first - 10;  // the jump into the first gap starts cell 0
    if (std::getenv("CELL_PLAYER_GAPS") != nullptr)
        for (std::size_t i = 0; i + 1 < entries.size(); ++i)
            if (entries[i].second == 2)
                std::printf("gap entered at %.1f cells, resumed at %.2f\n", static_cast<double>(entries[i].first - 10 - t0) / 137.5,
                            static_cast<double>(entries[i + 1].first - t0) / 137.5);

    // The edges, and the expected cells: walk the schedule in cells.
    std::vector<std::pair<std::uint64_t, int>> edges;
    {
        int level = 0;
        for (const auto& [t, v] : m.writes) {
            const int now = (v >> 4) & 1;
            if (now != level && t >= t0) edges.push_back({t - t0, now});
            level = now;
        }
    }
    if (argc > 4) {
        std::ofstream out(argv[4]);
        for (const auto& [t, level] : edges) out << t << ' ' << level << '\n';
    }
    // The rows as played: the schedule's, then from the loop row again,
    // shifted by the loop's length in cells (the end, in SCHEDULE.end).
    std::ifstream lengthFile(std::string(argv[3]) + ".end");
    long end = 0;
    lengthFile >> end;
    std::vector<Row> play;
    long shift = 0;
    for (std::size_t i = 0; play.size() < 1000000; ++i) {
        if (i == rows.size()) {
            i = static_cast<std::size_t>(loop);
            shift += end - rows[i].start;
        }
        Row r = rows[i];
        r.start += shift;
        if (cellStart(r.start) > runFor + 1000000) break;
        play.push_back(r);
    }
    std::map<long, long> widthMiss;
    long cellsChecked = 0, wrongS = 0, offGrid = 0, gapNoise = 0, firstWrong = -1, firstExact = 0, firstGot = 0;
    std::array<int, 8> value{};
    std::array<long, 8> origin{};
    std::size_t e = 0, entry = 1, r = 0;
    const long lastCell = static_cast<long>((runFor - 200000) * 2 / 275);
    long cell = 0;
    for (; cell < lastCell; ++cell) {
        while (r < play.size() && play[r].start <= cell) {
            for (int ch : play[r].changed) {
                const auto c = static_cast<std::size_t>(ch);
                value[c] = play[r].values[c];
                origin[c] = play[r].start;
            }
            ++r;
        }
        const Row& row = play[r - 1];
        const bool inGap = cell < row.start + row.gap;
        const std::uint64_t from = cellStart(cell), to = cellStart(cell + 1);
        std::vector<std::pair<std::uint64_t, int>> inCell;
        while (e < edges.size() && edges[e].first < to) inCell.push_back(edges[e++]);
        if (inGap) {
            // The drum's burst may sound here; the tones may not.
            if (row.drumPairs == 0 && !inCell.empty()) ++gapNoise;
            continue;
        }
        // This cell's body must start on the grid.
        while (entry < entries.size() && entries[entry].first - t0 < from) ++entry;
        if (entry >= entries.size() || entries[entry].first - t0 != from) ++offGrid;
        long exact = 0;
        for (std::size_t c = 0; c < 8; ++c)
            if (value[c] > 0) exact += ((cell - origin[c]) % value[c]) < value[c] - value[c] / 2;
        long got = 0;
        if (inCell.size() == 2 && inCell[0].second == 1 && inCell[1].second == 0) {
            const long width = static_cast<long>(inCell[1].first - inCell[0].first);
            got = (width + 6) / 12;
            ++widthMiss[width - 12 * exact];
        } else if (!inCell.empty()) {
            got = -1;
        }
        ++cellsChecked;
        if (got != exact) {
            if (firstWrong < 0) {
                firstWrong = cell;
                firstExact = exact;
                firstGot = got;
            }
            ++wrongS;
        }
    }
    std::printf("cells checked %ld (gaps excluded), rows %zu; off the grid %ld; S wrong %ld", cellsChecked, r, offGrid,
                wrongS);
    if (firstWrong >= 0) std::printf(" (the first, cell %ld: %ld, exact %ld)", firstWrong, firstGot, firstExact);
    std::printf("; tone gaps with edges %ld\npulse width - 12 x exact S:", gapNoise);
    for (const auto& [d, count] : widthMiss) std::printf(" %+ld T x %ld", d, count);
    std::printf("\n");
    return offGrid == 0 && wrongS == 0 && gapNoise == 0 ? 0 : 1;
}
