// A model of the cell player that computes its beeper's edges from the tape
// alone, cell by cell, without running it, as korvelplay's render would:
//   cell_player_model BINARY SYMBOLS SECONDS [EDGES_FILE]
// BINARY is the player and its tape assembled at #8000 (or from low_rows,
// where the rows go on below the player), SYMBOLS pasmo's
// symbol file, from which every figure comes: the bodies' OUT times, the
// gap's pieces, the tables and the tape. It prints the edges' count and the
// time it took (handing the edges out in blocks of 4,096, as a render pulls
// them); with EDGES_FILE (cell_player_run's recording of the same
// binary) it compares the two edge for edge over the recording's span.
// T-states count from the first gap's start, as cell_player_run's do.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<std::string, long> readSymbols(const char* file) {
    std::map<std::string, long> symbols;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name, equ, value;
        if (!(f >> name >> equ >> value)) continue;
        if (!value.empty() && (value.back() == 'H' || value.back() == 'h')) value.pop_back();
        symbols[name] = std::strtol(value.c_str(), nullptr, 16);
    }
    return symbols;
}

struct Record {
    unsigned low, high, lead, rise, value, undo;
    std::size_t next;
};

struct Edge {
    std::uint64_t tstate;
    int level;
};

// Kinds of cell, in the order of their OUT symbols.
enum Kind { Move, Even, Write, ControlOdd, ControlEven, Kinds };
const char* const kindNames[Kinds] = {"MOVE", "EVEN", "WRITE", "CONTROL_ODD", "CONTROL_EVEN"};

struct Model {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(65536);
    std::array<std::array<unsigned, 2>, 9> outs[Kinds]{};
    unsigned drumOn[2]{}, drumOff[2]{};
    long tDrumEnd = 0, tAfterDrum = 0, tResume = 0;
    long tJump = 0, tCall = 0, tReturn = 0;  // after tAfterDrum, by the way a row goes on
    unsigned ret = 0;                        // gret: where a return goes
    unsigned leads = 0, undos = 0;
    unsigned gapLeadTop = 0;   // the gap writes ahead to at most this less the value
    unsigned leadCleared = 0;  // the lead's bits a write clears until the next record is loaded

    std::array<std::uint8_t, 256> ring{};
    std::array<Record, 8> records{};
    std::size_t current = 0;
    unsigned lead = 0;  // B': the current record's lead, less leadCleared after a write
    unsigned pointer = 0;  // the tape's next row
    long rounds = 0;       // the control pairs the row counts
    std::vector<Edge> edges;
    bool keep = true;        // keep every edge, or hand them out in blocks (counted)
    std::size_t handedOut = 0;

    unsigned byte(unsigned at) const { return memory[at & 0xffff]; }
    unsigned word(unsigned at) const { return byte(at) | byte(at + 1) << 8; }
};

std::uint64_t cellStart(long k) { return 275u * static_cast<std::uint64_t>(k / 2) + 137u * static_cast<std::uint64_t>(k % 2); }

void pulse(Model& m, long cell, Kind kind, int s) {
    if (s <= 0) return;
    const std::uint64_t at = cellStart(cell);
    m.edges.push_back({at + m.outs[kind][static_cast<std::size_t>(s)][0], 1});
    m.edges.push_back({at + m.outs[kind][static_cast<std::size_t>(s)][1], 0});
}

// The gap of the row at the tape's pointer, entered at cell q with S s:
// the ring, the records and the drum as the player leaves them. Gives the
// gap's length in cells and S (with the marker's 9) at its last cell.
long gap(Model& m, long q, int& s) {
    unsigned p = m.pointer;
    const unsigned g = m.byte(p), place = m.byte(p + 1), flags = m.byte(p + 4), sets = m.byte(p + 5);
    p += 6;
    const unsigned qc = static_cast<unsigned>(q) & 255u, x = (qc + g) & 255u;
    m.ring[(qc - 2) & 255u] = static_cast<std::uint8_t>(m.ring[(qc - 2) & 255u] - 9);
    if (flags & 128u) {
        const unsigned mask = m.byte(p);
        p += 2;
        std::size_t first = 8, last = 8;
        for (std::size_t c = 0; c < 8; ++c)
            if (mask >> c & 1u) {
                if (last < 8) m.records[last].next = c;
                if (first == 8) first = c;
                last = c;
            }
        m.records[last].next = first;
        m.current = first;
    }
    for (unsigned c = 1; c < g; ++c) {
        std::uint8_t& entry = m.ring[(qc + c) & 255u];
        s += static_cast<std::int8_t>(entry);
        entry = 0;
    }
    m.ring[(qc + place) & 255u] = static_cast<std::uint8_t>(m.ring[(qc + place) & 255u] + 9);
    for (unsigned i = 0; i < sets; ++i, p += 3) {
        Record& r = m.records[m.byte(p) / 16];
        const unsigned phase = m.byte(p + 1), value = m.byte(p + 2);
        if (r.value != 0) {
            // The periods written ahead of the gap's end taken back.
            const unsigned d = (r.rise - x) & 255u;
            unsigned t = d + g > 255 || d < r.low ? 0 : d - r.low;
            for (unsigned k = 0; k < r.undo; ++k) {
                ++m.ring[(x + t) & 255u];
                --m.ring[(x + (t < r.high ? 0 : t - r.high)) & 255u];
                t = t < r.value ? 0 : t - r.value;
            }
        }
        r.value = value;
        if (value == 0) {
            r.lead = 0;
            continue;
        }
        r.low = value >> 1;
        r.high = value - r.low;
        r.lead = m.byte(m.leads + value);
        r.undo = m.byte(m.undos + value);
        if (phase < r.high) {
            ++m.ring[x];
            --m.ring[(x + r.high - phase) & 255u];
        }
        unsigned ahead = value - phase;
        const unsigned gapLead = std::min(r.lead, m.gapLeadTop - value);
        for (; ahead < gapLead; ahead += value) {  // past 255 its carry ends it
            ++m.ring[(x + ahead) & 255u];
            --m.ring[(x + ahead + r.high) & 255u];
        }
        r.rise = (x + ahead) & 255u;
    }
    const unsigned pairs = m.byte(p + 1);
    p += 4;
    const unsigned drum = pairs != 0 ? m.word(p) : 0;
    p += pairs != 0 ? 2 : 0;
    m.rounds = static_cast<long>(m.word(p));
    p += 2;
    // Bit 6: the row goes on elsewhere; with bit 5 a call (keeping a return
    // address), with bit 4 a return.
    long next = 0;
    if ((flags & 64u) == 0) {
        m.pointer = p;
    } else if (flags & 32u) {
        m.pointer = m.word(p);
        m.ret = m.word(p + 2);
        next = m.tCall;
    } else if (flags & 16u) {
        m.pointer = m.ret;
        next = m.tReturn;
    } else {
        m.pointer = m.word(p);
        next = m.tJump;
    }
    m.lead = m.records[m.current].lead;
    s += static_cast<std::int8_t>(m.ring[x]);
    m.ring[x] = 0;
    // The drum's burst ends just before the gap does.
    const long tail = m.tDrumEnd + m.tAfterDrum + next + m.tResume;
    const std::uint64_t end = cellStart(q + static_cast<long>(g)) - static_cast<std::uint64_t>(tail);
    for (unsigned i = 0; i < pairs; ++i) {
        if (m.byte(drum + i) == 0) continue;
        const std::uint64_t at = end - 275u * (pairs - i);
        for (int half = 0; half < 2; ++half) {
            m.edges.push_back({at + 137u * static_cast<unsigned>(half) + m.drumOn[half], 1});
            m.edges.push_back({at + 137u * static_cast<unsigned>(half) + m.drumOff[half], 0});
        }
    }
    return static_cast<long>(g);
}

// The cells from 0 up to cells: the first gap, then the loop.
void play(Model& m, long cells) {
    long k = 0;
    int s = 0;
    k += gap(m, 0, s);  // s: S at cell k, with 9 for a control pair's first cell
    Kind odd = Move;
    while (k < cells) {
        const bool control = s >= 9;
        const int level = control ? s - 9 : s;
        const unsigned next = static_cast<unsigned>(k + 1) & 255u;
        if (k % 2 == 0) {
            pulse(m, k, control ? ControlEven : Even, level);
            int after = level + static_cast<std::int8_t>(m.ring[next]);
            m.ring[next] = 0;
            if (control) {
                m.ring[static_cast<unsigned>(k) & 255u] = 9;
                odd = ControlOdd;
            } else {
                const Record& r = m.records[m.current];
                odd = ((r.rise - static_cast<unsigned>(k) - 2) & 255u) < m.lead ? Write : Move;
            }
            s = after;
        } else {
            pulse(m, k, odd, s);
            if (odd == Write) {
                Record& r = m.records[m.current];
                ++m.ring[r.rise];
                --m.ring[(r.rise + r.high) & 255u];
                r.rise = (r.rise + r.high + r.low) & 255u;
                m.lead &= ~m.leadCleared;
            }
            s += static_cast<std::int8_t>(m.ring[next]);
            m.ring[next] = 0;
            if (odd == Move) {
                m.current = m.records[m.current].next;
                m.lead = m.records[m.current].lead;
            }
            if (odd == ControlOdd && --m.rounds == 0) {
                k += 1;
                k += gap(m, k, s);
                continue;
            }
        }
        ++k;
        if (!m.keep && m.edges.size() >= 4096) {
            m.handedOut += m.edges.size();
            m.edges.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: cell_player_model BINARY SYMBOLS SECONDS [EDGES_FILE]\n");
        return 2;
    }
    Model m;
    std::ifstream binary(argv[1], std::ios::binary);
    std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    std::map<std::string, long> sym = readSymbols(argv[2]);
    // The binary starts at #8000, or at low_rows where rows lie below the player.
    const std::size_t origin = sym.count("low_rows") != 0 ? static_cast<std::size_t>(sym["low_rows"]) : 0x8000;
    if (code.size() > m.memory.size() - origin) {
        std::fprintf(stderr, "cell_player_model: the player and its tape pass 65535\n");
        return 2;
    }
    for (std::size_t i = 0; i < code.size(); ++i) m.memory[origin + i] = code[i];
    auto need = [&](const std::string& name) {
        const auto found = sym.find(name);
        if (found == sym.end()) {
            std::fprintf(stderr, "cell_player_model: no symbol %s\n", name.c_str());
            std::exit(2);
        }
        return found->second;
    };
    for (int kind = 0; kind < Kinds; ++kind)
        for (int s = 1; s <= 8; ++s) {
            const std::string stem = std::string("OUT_") + kindNames[kind] + "_" + std::to_string(s);
            m.outs[kind][static_cast<std::size_t>(s)] = {static_cast<unsigned>(need(stem + "_ON")),
                                                          static_cast<unsigned>(need(stem + "_OFF"))};
        }
    for (int half = 0; half < 2; ++half) {
        m.drumOn[half] = static_cast<unsigned>(need("DRUM_CELL" + std::to_string(half + 1) + "_ON"));
        m.drumOff[half] = static_cast<unsigned>(need("DRUM_CELL" + std::to_string(half + 1) + "_OFF"));
    }
    m.tDrumEnd = need("T_DRUM_END");
    m.tAfterDrum = need("T_AFTER_DRUM");
    m.tJump = need("T_NEXT_JUMP");
    m.tCall = need("T_NEXT_CALL");
    m.tReturn = need("T_NEXT_RETURN");
    m.tResume = need("T_RESUME");
    m.leads = static_cast<unsigned>(need("leads"));
    m.undos = static_cast<unsigned>(need("undos"));
    m.gapLeadTop = static_cast<unsigned>(need("GAP_LEAD_TOP"));
    m.leadCleared = 1u << need("LEAD_CLEARED");
    const unsigned recInit = static_cast<unsigned>(need("rec_init"));
    for (std::size_t c = 0; c < 8; ++c) {
        const unsigned at = recInit + 16 * static_cast<unsigned>(c);
        m.records[c] = {m.byte(at), m.byte(at + 1), m.byte(at + 3), m.byte(at + 4), m.byte(at + 8), m.byte(at + 9),
                        (m.byte(at + 6) / 16) % 8};
    }
    m.ring[254] = 9;
    m.pointer = static_cast<unsigned>(need("rows"));
    const double seconds = std::atof(argv[3]);
    const auto cells = static_cast<long>(seconds * 3500000.0 / 137.5);
    m.keep = argc > 4;
    m.edges.reserve(m.keep ? static_cast<std::size_t>(seconds * 60000) : 8192);
    const auto began = std::chrono::steady_clock::now();
    play(m, cells);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("model: %zu edges in %.1f s of music, %.3f s (%.0f times real time)\n", m.handedOut + m.edges.size(),
                seconds, took, seconds / took);
    if (argc < 5) return 0;
    std::ifstream recorded(argv[4]);
    std::vector<Edge> machine;
    for (Edge e; recorded >> e.tstate >> e.level;) machine.push_back(e);
    if (machine.empty()) return 1;
    const std::uint64_t until = machine.back().tstate;
    std::size_t i = 0;
    for (; i < machine.size() && i < m.edges.size(); ++i)
        if (machine[i].tstate != m.edges[i].tstate || machine[i].level != m.edges[i].level) {
            std::printf("edge %zu: the machine's %llu to %d, the model's %llu to %d\n", i,
                        static_cast<unsigned long long>(machine[i].tstate), machine[i].level,
                        static_cast<unsigned long long>(m.edges[i].tstate), m.edges[i].level);
            return 1;
        }
    std::size_t modelBefore = 0;
    while (modelBefore < m.edges.size() && m.edges[modelBefore].tstate <= until) ++modelBefore;
    std::printf("the same %zu edges as the machine's, up to T-state %llu%s\n", machine.size(),
                static_cast<unsigned long long>(until), modelBefore == machine.size() ? "" : " (but counts differ)");
    return modelBefore == machine.size() ? 0 : 1;
}
