// The player's timing, as player/korvel_player.asm keeps it: the figures
// come from the assembled player's own symbols (player_symbols.h, which the
// build writes from pasmo's output), and the checks below tie them to the
// engine's clock.
#pragma once

#include <cstdint>

#include "engine_timing.h"
#include "player_symbols.h"

// A plain frame: eight channel slots and a control slot, the drum's.
constexpr std::uint64_t channelSlotTstates = playerChannelSlotTstates;
constexpr std::uint64_t controlSlotTstates = playerControlSlotTstates;
constexpr std::uint64_t rowStepTstates = playerRowStepTstates;
constexpr std::uint64_t frameSteps = playerFrameSteps;
constexpr std::uint64_t frameTstates = frameSteps * rowStepTstates;
// A row starts with an apply frame, its slots this many times as long.
constexpr std::uint64_t applyFrames = playerApplyFrames;
constexpr std::int64_t shortestRowSteps = static_cast<std::int64_t>(frameSteps * applyFrames);

static_assert(toneChannels * channelSlotTstates + controlSlotTstates == frameTstates,
              "the slots fill the frame");
static_assert(rowStepTstates * timeUnitsPerSecond == static_cast<std::uint64_t>(tStatesPerSecond * timeUnitsPerRowStep),
              "a row step is 11/140000 s of the 48K's clock");
