#include "row_splits.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

#include "song_data_bytes.h"

namespace {

// The counts of written, by ornaments and rests.
enum WrittenKind : std::size_t { WrittenOrnaments, WrittenRests };
using WrittenCounts = std::array<long, 2>;

// A row's tones after it: the held ones with its own notes and key offs.
std::array<XmCell, toneChannels> heldAfter(const FlatRow& row) {
    std::array<XmCell, toneChannels> held = row.held;
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        if (row.lanes[lane].note == keyOff) held[lane] = XmCell{};
        else if (row.lanes[lane].note != 0) held[lane] = row.lanes[lane];
    }
    return held;
}

// An arpeggio's notes at the ticks they fall on, each playable or the base
// note; gives how many were written and whether the last leaves the base.
int writeArpeggio(std::uint8_t param, const XmCell& base, int ticks, std::size_t lane, std::vector<FlatRow>& subs,
                  const PlayableNotes& playable, bool& offBase) {
    const int steps[3] = {0, param >> 4, param & 0x0F};
    int sounding = base.note, wrote = 0;
    for (int k = 1; k < static_cast<int>(subs.size()); ++k) {
        int note = base.note + steps[(k * ticks) % 3];
        if (note > xm::highestNote || !playable[static_cast<std::size_t>(note)]) note = base.note;
        if (note == sounding) continue;
        subs[static_cast<std::size_t>(k)].lanes[lane] = base;
        subs[static_cast<std::size_t>(k)].lanes[lane].note = static_cast<std::uint8_t>(note);
        sounding = note;
        ++wrote;
    }
    offBase = sounding != base.note;
    return wrote;
}

// A retrigger's strikes every param ticks, each after a key off in the row before it.
int writeRetrigger(std::uint8_t param, const XmCell& base, int ticks, std::size_t lane, std::vector<FlatRow>& subs) {
    const int count = static_cast<int>(subs.size());
    int last = 0, wrote = 0;
    for (int tick = param; tick < count * ticks; tick += param) {
        const int at = tick / ticks;
        if (at < 2 || at - 1 <= last || at >= count) continue;
        subs[static_cast<std::size_t>(at - 1)].lanes[lane] = keyOffCell();
        subs[static_cast<std::size_t>(at)].lanes[lane] = base;
        last = at;
        ++wrote;
    }
    return wrote;
}

// A split row's ornaments written out in its rows of ticks ticks: an
// arpeggio's notes, a retrigger's strikes, a delayed note in the row of
// its tick, a rest as a key off in its last row. written counts those that
// could be. Gives the lanes whose tone ends the row off its note, for the
// next row to strike that note again.
std::array<XmCell, toneChannels> writeOrnaments(const FlatRow& row, int ticks, std::vector<FlatRow>& subs,
                                                const PlayableNotes& playable, WrittenCounts& written) {
    std::array<XmCell, toneChannels> restore{};
    const std::array<XmCell, toneChannels> after = heldAfter(row);
    const int count = static_cast<int>(subs.size());
    for (std::size_t lane = 0; lane < toneChannels; ++lane) {
        const Ornament ornament = row.ornaments[lane];
        const XmCell base = after[lane];
        if ((ornament.kind == OrnamentKind::None && !ornament.restAfter) || base.note == 0 || base.note == keyOff) continue;
        int wrote = 0;
        if (ornament.kind == OrnamentKind::Delay) {
            const int at = std::min(count - 1, ornament.param / ticks);
            if (at > 0 && isNote(row.lanes[lane].note)) {
                subs[static_cast<std::size_t>(at)].lanes[lane] = row.lanes[lane];
                subs[0].lanes[lane] = XmCell{};
                ++wrote;
            }
        } else if (ornament.kind == OrnamentKind::Arpeggio) {
            bool offBase = false;
            wrote = writeArpeggio(ornament.param, base, ticks, lane, subs, playable, offBase);
            if (offBase) restore[lane] = base;
        } else if (ornament.kind == OrnamentKind::Retrigger) {
            wrote = writeRetrigger(ornament.param, base, ticks, lane, subs);
        }
        written[WrittenOrnaments] += wrote > 0;
        if (ornament.restAfter && count >= 2 && subs[static_cast<std::size_t>(count - 1)].lanes[lane].note == 0) {
            subs[static_cast<std::size_t>(count - 1)].lanes[lane] = keyOffCell();
            ++written[WrittenRests];
        }
    }
    return restore;
}

// The rows with each row of a pattern marked in finer split into rows of
// that many ticks: its cells in the first, its tones held through the
// rest, and its ornaments written out.
std::vector<FlatRow> finerRows(const std::vector<FlatRow>& rows, const TrackerWalk& walk, const std::vector<int>& finer,
                               const PlayableNotes& playable, WrittenCounts& written) {
    written = {};
    std::vector<FlatRow> out;
    out.reserve(rows.size());
    std::array<XmCell, toneChannels> restore{};
    for (const FlatRow& row : rows) {
        const auto pattern = static_cast<std::size_t>(walk.rows[row.walkRow].pattern);
        const int ticks = pattern < finer.size() ? finer[pattern] : 0;
        std::vector<FlatRow> subs(ticks > 0 ? static_cast<std::size_t>(std::max(1, row.speed / ticks)) : 1);
        subs[0] = row;
        for (std::size_t lane = 0; lane < toneChannels; ++lane)
            if (restore[lane].note != 0 && subs[0].lanes[lane].note == 0) subs[0].lanes[lane] = restore[lane];
        restore = {};
        if (ticks > 0) {
            subs[0].speed = ticks;
            for (std::size_t k = 1; k < subs.size(); ++k) {
                subs[k].speed = ticks;
                subs[k].bpm = row.bpm;
                subs[k].walkRow = row.walkRow;
            }
            const FlatRow first = subs[0];
            restore = writeOrnaments(first, ticks, subs, playable, written);
            for (std::size_t k = 1; k < subs.size(); ++k) subs[k].held = heldAfter(subs[k - 1]);
        }
        out.insert(out.end(), subs.begin(), subs.end());
    }
    return out;
}

// The song's unsplit rows and the ticks of each pattern's rows so far
// (0 for unsplit), with what a trial needs.
struct Splitting {
    const std::vector<FlatRow>& plainRows;
    std::vector<int> finer;
    const PlayableNotes& playable;
    Fitting& fitting;
};

// The plan with the patterns marked in finer split, where the song then
// fits; false, the plan as it was, where it does not.
bool splitFits(const Splitting& s, const std::vector<bool>& atMean, SongPlan& plan, Arrangement& result) {
    WrittenCounts written{};
    SongPlan trial = planOf(finerRows(s.plainRows, s.fitting.walk, s.finer, s.playable, written), atMean, s.fitting);
    if (!fits(trial.out, s.fitting.limit)) return false;
    result.ornamentsWritten = written[WrittenOrnaments];
    result.repeatsSplit = written[WrittenRests];
    plan = std::move(trial);
    return true;
}

// The rows pattern p's rows would add split into rows of ticks ticks.
std::size_t rowsAdded(const Splitting& s, std::size_t p, int ticks) {
    std::size_t added = 0;
    for (const FlatRow& row : s.plainRows)
        if (static_cast<std::size_t>(s.fitting.walk.rows[row.walkRow].pattern) == p)
            added += static_cast<std::size_t>(row.speed / ticks - 1);
    return added;
}

// The ticks all of each pattern's rows share, -1 where its rows differ in
// BPM or one has no speed, and its BPM.
struct SharedTicks {
    std::vector<int> ticks, bpm;
};

SharedTicks sharedTicksOf(const std::vector<FlatRow>& rows, const TrackerWalk& walk, std::size_t patterns) {
    SharedTicks shared{std::vector<int>(patterns, 0), std::vector<int>(patterns, 0)};
    for (const FlatRow& row : rows) {
        const auto pattern = static_cast<std::size_t>(walk.rows[row.walkRow].pattern);
        if (pattern >= patterns || shared.ticks[pattern] < 0) continue;
        const bool first = shared.ticks[pattern] == 0;
        if (row.speed <= 0 || (!first && row.bpm != shared.bpm[pattern])) {
            shared.ticks[pattern] = -1;
            continue;
        }
        shared.ticks[pattern] = first ? row.speed : std::gcd(shared.ticks[pattern], row.speed);
        shared.bpm[pattern] = row.bpm;
    }
    return shared;
}

// A pattern at its mean keeps its swing after all where the song then
// still fits: each of its rows becomes rows of the ticks all its rows
// share, at its one BPM, which one tempo word times exactly.
void keepSwing(Splitting& s, const SharedTicks& shared, std::vector<bool>& atMean, SongPlan& plan, Arrangement& result) {
    for (std::size_t p = 0; p < atMean.size(); ++p) {
        if (!atMean[p] || shared.ticks[p] <= 0 || !holdable(shared.ticks[p], shared.bpm[p])) continue;
        const std::size_t added = rowsAdded(s, p, shared.ticks[p]);
        if (s.plainRows.size() + added > mostRows) continue;
        s.finer[p] = shared.ticks[p];
        atMean[p] = false;
        if (!splitFits(s, atMean, plan, result)) {
            s.finer[p] = 0;
            atMean[p] = true;
            continue;
        }
        result.finerPatterns.push_back({static_cast<int>(p), shared.ticks[p], static_cast<long>(added)});
    }
}

// The ornaments and rests on sounding tones of each pattern.
struct OrnamentCounts {
    std::map<int, long> ofPattern, restsOfPattern;
    long ornaments = 0, repeats = 0;
};

OrnamentCounts ornamentsOf(const std::vector<FlatRow>& rows, const TrackerWalk& walk) {
    OrnamentCounts counts;
    for (const FlatRow& row : rows) {
        const std::array<XmCell, toneChannels> after = heldAfter(row);
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            const Ornament& ornament = row.ornaments[lane];
            if (after[lane].note == 0) continue;
            const int pattern = walk.rows[row.walkRow].pattern;
            if (ornament.kind != OrnamentKind::None) ++counts.ofPattern[pattern], ++counts.ornaments;
            if (ornament.restAfter) ++counts.ofPattern[pattern], ++counts.restsOfPattern[pattern], ++counts.repeats;
        }
    }
    return counts;
}

// Patterns split for their ornaments and rests, in rows of halves where
// a pattern has only rests to write, else thirds or finer: those that
// write the most for the rows they add first, while the song fits.
void splitForOrnaments(Splitting& s, const SharedTicks& shared, const OrnamentCounts& counts,
                       const std::vector<bool>& atMean, SongPlan& plan, Arrangement& result) {
    struct Split {
        std::size_t pattern;
        int ticks;
        std::size_t added;
        long ornaments;
    };
    std::vector<Split> splits;
    for (const auto& [pattern, count] : counts.ofPattern) {
        const auto p = static_cast<std::size_t>(pattern);
        if (p >= atMean.size() || atMean[p] || s.finer[p] > 0 || shared.ticks[p] <= 1) continue;
        const auto rests = counts.restsOfPattern.find(pattern);
        const int parts = rests != counts.restsOfPattern.end() && rests->second == count ? 2 : 3;
        int ticks = 1;
        for (int t = shared.ticks[p] / parts; t > 1; --t)
            if (shared.ticks[p] % t == 0) {
                ticks = t;
                break;
            }
        splits.push_back({p, ticks, rowsAdded(s, p, ticks), count});
    }
    std::stable_sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) {
        return a.ornaments * static_cast<long>(b.added + 1) > b.ornaments * static_cast<long>(a.added + 1);
    });
    std::size_t rowsNow = s.plainRows.size();
    for (const Split& split : splits) {
        if (rowsNow + split.added > mostRows) continue;
        s.finer[split.pattern] = split.ticks;
        if (!splitFits(s, atMean, plan, result)) {
            s.finer[split.pattern] = 0;
            continue;
        }
        rowsNow += split.added;
        ++result.patternsSplit;
    }
}

}  // namespace

void restBeforeRepeats(std::vector<FlatRow>& rows, Arrangement& result) {
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::size_t lane = 0; lane < toneChannels; ++lane) {
            const XmCell& note = rows[r].lanes[lane];
            XmCell& before = rows[r - 1].lanes[lane];
            if (rows[r].startsPosition || rows[r].strike[lane] < 0 || rows[r].held[lane].note != note.note) continue;
            if (before.note != 0) {
                rows[r - 1].ornaments[lane].restAfter = true;
                continue;
            }
            before = keyOffCell();
            rows[r].held[lane] = XmCell{};
            ++result.repeatsRested;
        }
}

void splitPatterns(std::vector<bool>& atMean, SongPlan& plan, Fitting& fitting, const PlayableNotes& playable, bool splits,
                   Arrangement& result) {
    const std::vector<FlatRow> plainRows = plan.rows;
    Splitting s{plainRows, std::vector<int>(atMean.size(), 0), playable, fitting};
    const SharedTicks shared = sharedTicksOf(plainRows, fitting.walk, atMean.size());
    keepSwing(s, shared, atMean, plan, result);
    const OrnamentCounts counts = ornamentsOf(plainRows, fitting.walk);
    result.bytesBeforeSplits = assembledBytes(plan.out);
    if (splits) splitForOrnaments(s, shared, counts, atMean, plan, result);
    result.ornamentsKept = counts.ornaments - result.ornamentsWritten;
    result.repeatsHeld = counts.repeats - result.repeatsSplit;
    result.splitBytes = assembledBytes(plan.out) - result.bytesBeforeSplits;
}
