#include "pattern_cuts.h"

#include <cmath>

#include "song_data_bytes.h"
#include "tempo.h"

namespace {

// The row steps the converter's tempo word gives a speed and BPM.
int wordSteps(int speed, int bpm) { return computeTempoWord({speed, bpm}).value - 256; }

// The speed and BPM a module can hold (1 to 31, 32 to 255) whose tempo
// word, as the converter rounds it, is nearest to rows seconds long; of
// equals, the one of the speed asked for, then the nearest BPM to it.
std::pair<int, int> nearestTempo(double seconds, int speed = 0, int bpm = 0) {
    const double target = seconds * 1000.0 * rowStepsPerMillisecond;
    std::pair<int, int> best{6, 125};
    std::array<double, 3> error{1e30, 1e30, 1e30};
    for (int s = 1; s < xm::firstBpm; ++s)
        for (int b = xm::firstBpm; b <= 255; ++b) {
            const std::array<double, 3> off{std::fabs(wordSteps(s, b) - target), s == speed ? 0.0 : 1.0,
                                            std::fabs(b - bpm)};
            if (off[0] < error[0] - 1e-9 || (off[0] < error[0] + 1e-9 && off < error)) error = off, best = {s, b};
        }
    return best;
}

// The speed and BPM whose tempo word plays steps row steps: the speed and
// BPM given where they do, else of the speed given where one does, then
// the nearest BPM; {0, 0} where none does.
std::pair<int, int> tempoOfSteps(int steps, int speed, int bpm, TempoCache& cache) {
    if (holdable(speed, bpm) && wordSteps(speed, bpm) == steps) return {speed, bpm};
    const auto known = cache.find({steps, speed, bpm});
    if (known != cache.end()) return known->second;
    std::pair<int, int> best{0, 0};
    for (int s = 1; s < xm::firstBpm; ++s)
        for (int b = xm::firstBpm; b <= 255; ++b) {
            if (wordSteps(s, b) != steps) continue;
            const bool better = best.first == 0 || ((s == speed) != (best.first == speed) ? s == speed
                                                                                           : std::abs(b - bpm) < std::abs(best.second - bpm));
            if (better) best = {s, b};
        }
    cache[{steps, speed, bpm}] = best;
    return best;
}

// A piece's tempo for rows of seconds each: the word a speed and BPM can
// give nearest their steps, or, where the song's drift so far (its exact
// steps less those its words play) would then pass half a row, the one
// of the few nearest that keeps the drift least; the drift then takes the
// piece's own.
std::pair<int, int> pieceTempo(double seconds, std::size_t rows, int speed, int bpm, double& drift, TempoCache& cache) {
    constexpr int reach = 3;  // words tried on each side
    const double exact = seconds * 1000.0 * rowStepsPerMillisecond;
    const auto count = static_cast<double>(rows);
    const int below = static_cast<int>(std::floor(exact));
    const auto driftWith = [&](int steps) { return std::fabs(drift + count * (exact - steps)); };
    std::pair<int, int> nearest{0, 0}, steadiest{0, 0};
    int nearestSteps = 0, steadiestSteps = 0;
    for (int steps = below - reach + 1; steps <= below + reach; ++steps) {
        const std::pair<int, int> tempo = tempoOfSteps(steps, speed, bpm, cache);
        if (tempo.first == 0) continue;
        if (nearest.first == 0 || std::fabs(steps - exact) < std::fabs(nearestSteps - exact))
            nearest = tempo, nearestSteps = steps;
        if (steadiest.first == 0 || driftWith(steps) < driftWith(steadiestSteps)) steadiest = tempo, steadiestSteps = steps;
    }
    std::pair<int, int> tempo = nearest.first != 0 && driftWith(nearestSteps) > exact / 2 ? steadiest : nearest;
    if (tempo.first == 0) tempo = nearestTempo(seconds, speed, bpm);
    drift += count * (exact - wordSteps(tempo.first, tempo.second));
    return tempo;
}

// Cuts the flat rows into pieces: at every new order position, at every
// change of tempo unless the pattern plays at its mean, and every 256 rows.
std::vector<Piece> cutPieces(const std::vector<FlatRow>& rows, const TrackerWalk& walk,
                             const std::vector<bool>& atMean, TempoCache& cache) {
    std::vector<Piece> pieces;
    double drift = 0;
    std::size_t spanStart = 0;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && !rows[i].startsPosition) continue;
        const int pattern = walk.rows[rows[spanStart].walkRow].pattern;
        const bool mean = pattern < static_cast<int>(atMean.size()) && atMean[static_cast<std::size_t>(pattern)];
        double spanSeconds = 0;
        if (mean)
            for (std::size_t r = spanStart; r < i; ++r) spanSeconds += rowSeconds(rows[r].speed, rows[r].bpm);
        std::size_t first = spanStart;
        for (std::size_t r = spanStart; r <= i; ++r) {
            const bool end = r == i;
            const bool change =
                !end && !mean && (rows[r].speed != rows[first].speed || rows[r].bpm != rows[first].bpm);
            if (!end && !change && r - first < static_cast<std::size_t>(longestPattern)) continue;
            const double seconds = mean ? spanSeconds / static_cast<double>(i - spanStart)
                                        : rowSeconds(rows[first].speed, rows[first].bpm);
            const std::pair<int, int> tempo =
                pieceTempo(seconds, r - first, rows[first].speed, rows[first].bpm, drift, cache);
            pieces.push_back({first, r, tempo.first, tempo.second});
            first = r;
        }
        spanStart = i;
    }
    return pieces;
}

// The cuts inside each original pattern, by pattern.
std::map<int, int> cutsOf(const SongPlan& plan, const TrackerWalk& walk) {
    std::map<int, int> cuts;
    for (const Piece& piece : plan.pieces)
        if (!plan.rows[piece.first].startsPosition) ++cuts[walk.rows[plan.rows[piece.first].walkRow].pattern];
    return cuts;
}

}  // namespace

bool holdable(int speed, int bpm) { return speed >= 1 && speed < xm::firstBpm && bpm >= xm::firstBpm && bpm <= 255; }

bool fits(const Assembled& out, long limit) {
    return static_cast<int>(out.order.size()) <= orderSlots && assembledBytes(out) <= limit;
}

SongPlan planOf(std::vector<FlatRow> rows, const std::vector<bool>& atMean, Fitting& fitting) {
    SongPlan plan;
    plan.rows = std::move(rows);
    plan.pieces = cutPieces(plan.rows, fitting.walk, atMean, fitting.cache);
    plan.out = assemble(plan.rows, fitting.walk, plan.pieces, fitting.roles, {});
    return plan;
}

void fitByMeans(std::vector<bool>& atMean, SongPlan& plan, Fitting& fitting, Arrangement& result) {
    while (!fits(plan.out, fitting.limit)) {
        int most = -1, mostCuts = 0;
        for (const auto& [pattern, count] : cutsOf(plan, fitting.walk))
            if (pattern < static_cast<int>(atMean.size()) && !atMean[static_cast<std::size_t>(pattern)] &&
                (most < 0 || count > mostCuts))
                most = pattern, mostCuts = count;
        if (most < 0) break;
        atMean[static_cast<std::size_t>(most)] = true;
        plan = planOf(std::move(plan.rows), atMean, fitting);
    }
    const std::map<int, int> cuts = cutsOf(plan, fitting.walk);
    for (const auto& [pattern, count] : cuts) result.cuts += count;
    result.patternsCut = static_cast<int>(cuts.size());
}

std::vector<MeanTempo> meanTemposOf(const std::vector<bool>& atMean, const SongPlan& plan, const TrackerWalk& walk) {
    std::vector<MeanTempo> means;
    for (std::size_t p = 0; p < atMean.size(); ++p) {
        if (!atMean[p]) continue;
        MeanTempo mean{static_cast<int>(p), 0, 0, 0};
        for (const Piece& piece : plan.pieces) {
            if (walk.rows[plan.rows[piece.first].walkRow].pattern != static_cast<int>(p)) continue;
            mean.speed = piece.speed, mean.bpm = piece.bpm;
            double own = 0;
            for (std::size_t r = piece.first; r < piece.end; ++r) own += rowSeconds(plan.rows[r].speed, plan.rows[r].bpm);
            const double wordSeconds = wordSteps(piece.speed, piece.bpm) / (1000.0 * rowStepsPerMillisecond);
            mean.secondsLost += own - wordSeconds * static_cast<double>(piece.end - piece.first);
        }
        means.push_back(mean);
    }
    return means;
}
