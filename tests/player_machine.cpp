/*
 * Runs a Z80 program on z80ex as if BASIC had called it, and records what it sends to the beeper
 * port. runPlayer loads the memory, sets the registers and steps the processor until the program
 * returns or its time is up. Meanwhile z80ex calls the functions for memory and ports, which reach
 * the shared Machine through their data pointer. beeperEdges then reduces the recorded writes to
 * changes of level.
 */
#include "player_machine.h"

#include <z80ex/z80ex.h>

#include <array>

namespace {

struct Machine {
    std::array<std::uint8_t, 65536> memory{};
    const MachineSetup* setup = nullptr;
    std::uint64_t elapsed = 0;  // T-states of the opcodes done
    Z80EX_CONTEXT* cpu = nullptr;
    MachineRun run;

    // The time within the opcode being run. elapsed grows only once a step is over, so a port
    // access must add the T-states already spent in the current one: 1000 done and 8 into the
    // opcode gives 1008.
    std::uint64_t now() const { return elapsed + static_cast<std::uint64_t>(z80ex_op_tstate(cpu)); }
};

Z80EX_BYTE readMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    return static_cast<Machine*>(data)->memory[address];
}

void writeMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    // The ROM stays as it is.
    if (address >= 0x4000) static_cast<Machine*>(data)->memory[address] = value;
}

// Port #fe (any port with A0 low): the keyboard in bits 0 to 4, low for a key.
Z80EX_BYTE readPort(Z80EX_CONTEXT*, Z80EX_WORD port, void* data) {
    Machine& machine = *static_cast<Machine*>(data);
    if ((port & 1) != 0) return 0xff;
    const std::uint64_t now = machine.now();
    // The key is down from keyAt up to but not including keyUntil. With the default keyAt it is
    // not down within any run of practical length.
    const bool down = now >= machine.setup->keyAt && now < machine.setup->keyUntil;
    return down ? 0xbe : 0xbf;  // the key: bit 0 of any half-row
}

void writePort(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
    Machine& machine = *static_cast<Machine*>(data);
    if ((port & 1) == 0) machine.run.writes.push_back({machine.now(), value});
}

// Has no effect in interrupt mode 1, which runPlayer sets. runPlayer raises no interrupt either:
// the enable flags are there for the program to keep and restore.
Z80EX_BYTE readInterruptVector(Z80EX_CONTEXT*, void*) { return 0xff; }

}  // namespace

MachineRun runPlayer(const MachineSetup& setup) {
    Machine machine;
    machine.setup = &setup;
    // Writes the memory directly, as writeMemory would drop anything below 0x4000. Code that would
    // pass the top of memory is cut off.
    for (std::size_t i = 0; i < setup.code.size() && setup.origin + i < machine.memory.size(); ++i)
        machine.memory[setup.origin + i] = setup.code[i];
    machine.memory[23624] = setup.bordcr;
    // The return address, low byte first: 0x34 at 0xff3e and 0x12 at 0xff3f. SP starts at 0xff3e,
    // so the final RET takes the sentinel and leaves SP at callerStack. This comes after loading,
    // so that code reaching this far cannot overwrite it.
    machine.memory[callerStack - 2] = returnSentinel & 0xff;
    machine.memory[callerStack - 1] = returnSentinel >> 8;
    machine.cpu = z80ex_create(readMemory, &machine, writeMemory, &machine, readPort, &machine, writePort, &machine,
                               readInterruptVector, &machine);
    Z80EX_CONTEXT* cpu = machine.cpu;
    z80ex_set_reg(cpu, regPC, setup.entry != 0 ? setup.entry : setup.origin);
    z80ex_set_reg(cpu, regSP, callerStack - 2);
    z80ex_set_reg(cpu, regIY, callerIy);
    z80ex_set_reg(cpu, regIX, callerIx);
    z80ex_set_reg(cpu, regHL_, callerHlAlt);
    z80ex_set_reg(cpu, regIM, 1);
    z80ex_set_reg(cpu, regIFF1, setup.interruptsEnabled ? 1 : 0);
    z80ex_set_reg(cpu, regIFF2, setup.interruptsEnabled ? 1 : 0);
    machine.run.writes.reserve(1 << 16);
    while (machine.elapsed < setup.runFor) {
        machine.elapsed += static_cast<std::uint64_t>(z80ex_step(cpu));
        // One step may handle just an opcode prefix. The type is 0 after a complete instruction,
        // so the program counter is trusted only then.
        if (z80ex_get_reg(cpu, regPC) == returnSentinel && z80ex_last_op_type(cpu) == 0) {
            machine.run.returned = true;
            machine.run.returnedAt = machine.elapsed;
            break;
        }
    }
    // The registers have to be read before the context is destroyed.
    machine.run.sp = z80ex_get_reg(cpu, regSP);
    machine.run.iy = z80ex_get_reg(cpu, regIY);
    machine.run.ix = z80ex_get_reg(cpu, regIX);
    machine.run.hlAlt = z80ex_get_reg(cpu, regHL_);
    machine.run.iff1 = z80ex_get_reg(cpu, regIFF1) != 0;
    machine.run.iff2 = z80ex_get_reg(cpu, regIFF2) != 0;
    machine.run.memory.assign(machine.memory.begin(), machine.memory.end());
    z80ex_destroy(cpu);
    return machine.run;
}

// Bit 4 alone counts, so a change of border makes no edge. Values 0x10, 0x17 and 0x00 at T-states
// 100, 150 and 300 give two edges: level 1 at 0 and level 0 at 200. A first write with bit 4 clear
// gives no edge but still sets the zero of time.
std::vector<Edge> beeperEdges(const std::vector<PortWrite>& writes) {
    std::vector<Edge> edges;
    if (writes.empty()) return edges;
    const std::uint64_t first = writes.front().tstate;
    std::uint8_t level = 0;
    for (const PortWrite& write : writes) {
        const std::uint8_t now = (write.value >> 4) & 1;
        if (now != level) edges.push_back({write.tstate - first, now});
        level = now;
    }
    return edges;
}
