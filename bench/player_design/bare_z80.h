// A bare Z80 on libz80ex for the player designs' runs: 64 KiB of memory
// whose first 16 KiB (the ROM) ignore writes, every OUT to an even port
// recorded with its T-state, every IN reading #ff but port #fe's while a
// key is down (bit 0 low), no interrupt. The runs set the registers and
// step it themselves.
#pragma once

#include <z80ex/z80ex.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct PortWrite {
    std::uint64_t tstate;
    std::uint8_t value;
};

struct BareMachine {
    std::array<std::uint8_t, 65536> memory{};
    std::uint64_t elapsed = 0;  // T-states of the opcodes done
    std::vector<PortWrite> writes;
    // A key held from keyAt to keyUntil (T-states); by default none.
    std::uint64_t keyAt = ~0ull, keyUntil = ~0ull;
};

namespace bare_z80 {

inline Z80EX_BYTE readMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    return static_cast<BareMachine*>(data)->memory[address];
}

inline void writeMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    if (address >= 0x4000) static_cast<BareMachine*>(data)->memory[address] = value;
}

inline Z80EX_BYTE readPort(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* data) {
    const BareMachine& machine = *static_cast<BareMachine*>(data);
    const std::uint64_t now = machine.elapsed + static_cast<std::uint64_t>(z80ex_op_tstate(cpu));
    return (port & 1) == 0 && now >= machine.keyAt && now < machine.keyUntil ? 0xfe : 0xff;
}

inline void writePort(Z80EX_CONTEXT* cpu, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
    BareMachine& machine = *static_cast<BareMachine*>(data);
    if ((port & 1) == 0)
        machine.writes.push_back({machine.elapsed + static_cast<std::uint64_t>(z80ex_op_tstate(cpu)), value});
}

inline Z80EX_BYTE readInterruptVector(Z80EX_CONTEXT*, void*) { return 0xff; }

}  // namespace bare_z80

// A CPU on machine, which must outlive it; z80ex_destroy frees it.
inline Z80EX_CONTEXT* bareCpu(BareMachine& machine) {
    using namespace bare_z80;
    return z80ex_create(readMemory, &machine, writeMemory, &machine, readPort, &machine, writePort, &machine,
                        readInterruptVector, &machine);
}

// The beeper's edges: each write whose bit 4 differs from the one before
// (low before the first), as its T-state and the level after it.
inline std::vector<std::pair<std::uint64_t, int>> beeperEdges(const std::vector<PortWrite>& writes) {
    std::vector<std::pair<std::uint64_t, int>> edges;
    int level = 0;
    for (const PortWrite& write : writes) {
        const int now = (write.value >> 4) & 1;
        if (now != level) edges.push_back({write.tstate, now});
        level = now;
    }
    return edges;
}
