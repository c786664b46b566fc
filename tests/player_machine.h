// A 48K Spectrum as far as the player sees it, on libz80ex: 64 KiB of
// memory, every OUT to port #fe recorded with its T-state, the keyboard
// answering "a key" from a chosen T-state until another and "no key"
// before and after.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

struct PortWrite {
    std::uint64_t tstate;  // from the first instruction of the player
    std::uint8_t value;
};

struct MachineSetup {
    std::vector<std::uint8_t> code;  // loaded at origin
    std::uint16_t origin = 32768;
    std::uint16_t entry = 0;  // where it is called, when not at the origin
    std::uint64_t keyAt = std::numeric_limits<std::uint64_t>::max();  // first T-state a key is down
    std::uint64_t keyUntil = std::numeric_limits<std::uint64_t>::max();  // first T-state it is up again
    std::uint64_t runFor = 0;   // T-states to run at most
    std::uint8_t bordcr = 0x38;  // BASIC's BORDCR: border in bits 3 to 5
    bool interruptsEnabled = true;
};

constexpr std::uint16_t returnSentinel = 0x1234;  // the caller's address the player returns to
constexpr std::uint16_t callerStack = 0xff40;     // SP before the call's return address
constexpr std::uint16_t callerIy = 0x5c3a;
constexpr std::uint16_t callerHlAlt = 0x2758;
constexpr std::uint16_t callerIx = 0x4d21;

struct MachineRun {
    std::vector<PortWrite> writes;
    bool returned = false;   // reached the sentinel by a RET
    std::uint64_t returnedAt = 0;
    std::uint16_t sp = 0, iy = 0, hlAlt = 0, ix = 0;
    bool iff1 = false, iff2 = false;
    std::vector<std::uint8_t> memory;  // as the run left it
};

MachineRun runPlayer(const MachineSetup& setup);

// The beeper's edges in a run: the writes whose bit 4 differs from the one
// before, with T-states counted from the first write; level 0 before it.
struct Edge {
    std::uint64_t tstate;
    std::uint8_t level;
};
std::vector<Edge> beeperEdges(const std::vector<PortWrite>& writes);
