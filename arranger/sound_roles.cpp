#include "sound_roles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sample_character.h"

namespace {

SoundKey soundOf(const std::vector<ModuleInstrument>& instruments, int instrument, int note) {
    if (instrument < 1 || instrument > static_cast<int>(instruments.size())) return {instrument, 0};
    return {instrument, instruments[static_cast<std::size_t>(instrument - 1)].sampleOfNote[static_cast<std::size_t>(note - 1)]};
}

// The ticks after a strike where a volume envelope that neither holds at
// a sustain point nor loops falls to nothing (at most 1 of 64).
double fadeTicks(const ModuleInstrument& instrument) {
    constexpr int nothing = 1;
    const std::vector<EnvelopePoint>& points = instrument.envelope;
    if (points.empty() || instrument.sustained || instrument.envelopeLoops) return HUGE_VAL;
    if (points.front().volume <= nothing) return 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const EnvelopePoint& a = points[i - 1];
        const EnvelopePoint& b = points[i];
        if (b.volume > nothing) continue;
        if (b.tick <= a.tick) return b.tick;
        return a.tick + static_cast<double>(b.tick - a.tick) * (a.volume - nothing) / (a.volume - b.volume);
    }
    return HUGE_VAL;
}

using NoteCounts = std::array<long, 97>;  // by XM note

// The sounds the notes play, with the notes they play them at.
std::map<SoundKey, NoteCounts> notesOfSounds(const std::vector<ModuleInstrument>& instruments, const TrackerWalk& walk,
                                             PatternCells& cells) {
    const auto channels = static_cast<std::size_t>(cells.layout.header.channelCount);
    std::map<SoundKey, NoteCounts> notesOfSound;
    std::vector<int> last(channels, 0);
    for (const TrackerRow& row : walk.rows) {
        const PatternCell* cell = cells.row(row.pattern, row.row);
        for (std::size_t c = 0; cell != nullptr && c < channels; ++c) {
            if (cell[c].instrument != 0) last[c] = cell[c].instrument;
            if (isNote(cell[c].note)) ++notesOfSound[soundOf(instruments, last[c], cell[c].note)][cell[c].note];
        }
    }
    return notesOfSound;
}

// A sound's choice by its notes and its sample, then as the options say.
SoundChoice choiceOf(const SoundKey& key, const NoteCounts& notes, const std::vector<ModuleInstrument>& instruments,
                     const ArrangeOptions& options) {
    SoundChoice choice;
    choice.instrument = key.instrument;
    choice.sample = key.sample;
    for (int n = 1; n <= xm::highestNote; ++n) {
        choice.notes += notes[static_cast<std::size_t>(n)];
        choice.pitches += notes[static_cast<std::size_t>(n)] > 0;
        if (notes[static_cast<std::size_t>(n)] > notes[static_cast<std::size_t>(choice.note)]) choice.note = n;
    }
    const bool known = key.instrument >= 1 && key.instrument <= static_cast<int>(instruments.size()) &&
                       key.sample < static_cast<int>(instruments[static_cast<std::size_t>(key.instrument - 1)].samples.size());
    choice.missing = !known;
    if (known) {
        const ModuleInstrument& instrument = instruments[static_cast<std::size_t>(key.instrument - 1)];
        const ModuleSample& sample = instrument.samples[static_cast<std::size_t>(key.sample)];
        choice.character = characterOf(sample, choice.note);
        choice.pitch = pitchOffsetOf(sample);
        const RoleDecision decision = decideRole(choice.character, choice.pitches, sample.name, instrument.name);
        choice.role = decision.role;
        choice.drum = decision.drum;
        choice.reason = decision.reason;
        choice.fadesAfter = fadeTicks(instrument);
    }
    if (std::find(options.tone.begin(), options.tone.end(), key.instrument) != options.tone.end())
        choice.role = Role::Tone, choice.given = true;
    for (const auto& [instrument, drum] : options.drums)
        if (instrument == key.instrument) {
            choice.role = Role::Drum, choice.given = true;
            if (drum >= 0) choice.drum = drum;
        }
    return choice;
}

// Rounds the tones' pitches to semitones together: each is first moved by
// the one fraction of a semitone, the same for every tone, that leaves
// their notes the least rounding (the sum over the notes of its square),
// so that two sounds a tracker plays in tune with each other, on either
// side of a half semitone, round to the same side. The fractions tried
// are 32nds from minus a half to a half, the smallest move first.
void roundTogether(std::vector<SoundChoice>& sounds) {
    constexpr int steps = 32;
    double bestCost = HUGE_VAL;
    int best = 0;
    for (int k = 0; k <= steps; ++k) {
        const int step = (k % 2 == 0 ? 1 : -1) * ((k + 1) / 2);  // 0, -1, 1, -2, 2 ...
        const double move = static_cast<double>(step) / steps;
        double cost = 0;
        for (const SoundChoice& sound : sounds) {
            if (sound.role != Role::Tone) continue;
            const double moved = sound.pitch.semitones - move;
            const double rounding = moved - std::round(moved);
            cost += static_cast<double>(sound.notes) * rounding * rounding;
        }
        if (cost < bestCost - 1e-9) bestCost = cost, best = step;
    }
    for (SoundChoice& sound : sounds)
        sound.semitones = static_cast<int>(std::lround(sound.pitch.semitones - static_cast<double>(best) / steps));
}

}  // namespace

SoundTable chooseSounds(const std::vector<ModuleInstrument>& instruments, const TrackerWalk& walk, PatternCells& cells,
                        const ArrangeOptions& options, std::vector<SoundChoice>& sounds) {
    SoundTable table{instruments, sounds, {}};
    for (const auto& [key, notes] : notesOfSounds(instruments, walk, cells)) {
        table.index[key] = sounds.size();
        sounds.push_back(choiceOf(key, notes, instruments, options));
    }
    roundTogether(sounds);
    return table;
}

const SoundChoice& soundAt(const SoundTable& table, std::vector<int>& last, std::size_t c, const PatternCell& cell) {
    if (cell.instrument != 0) last[c] = cell.instrument;
    // Every sound a note can reach was counted; none other is looked up.
    const auto found = table.index.find(soundOf(table.instruments, last[c], cell.note));
    static const SoundChoice none{};
    return found == table.index.end() ? none : table.sounds[found->second];
}
