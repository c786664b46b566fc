#include "sample_character.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double c4Rate = 8363.0;  // frames a second of a sample played at C-4
constexpr int c4Note = 49;

// The frames looked at: from a little after the attack, some 50 ms.
constexpr double skippedSeconds = 0.005;
constexpr double windowSeconds = 0.05;

// Complex values as two arrays, the real parts and the imaginary ones.
struct Spectrum {
    std::vector<double> re, im;
};

// The discrete Fourier transform of x in place, radix 2 (x's size a power
// of two). Our own rather than FFTW's: the arranger also runs in the web
// page, built with emscripten, which has no FFTW, and one small transform
// of a window or two a sample needs no more; with inverse, the inverse transform, unscaled. turns holds
// e^(-2 pi i k / n) for k below n / 2, for an n that is x's size or a
// multiple of it by a power of two.
void transform(Spectrum& x, const Spectrum& turns, bool inverse) {
    const std::size_t n = x.re.size();
    double* re = x.re.data();
    double* im = x.im.data();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    const double sign = inverse ? -1.0 : 1.0;
    for (std::size_t half = 1; half < n; half *= 2) {
        const std::size_t step = turns.re.size() / half;
        for (std::size_t start = 0; start < n; start += 2 * half)
            for (std::size_t k = 0; k < half; ++k) {
                const double turnRe = turns.re[k * step], turnIm = sign * turns.im[k * step];
                const std::size_t p = start + k, q = p + half;
                const double vRe = re[q] * turnRe - im[q] * turnIm, vIm = re[q] * turnIm + im[q] * turnRe;
                re[q] = re[p] - vRe;
                im[q] = im[p] - vIm;
                re[p] += vRe;
                im[p] += vIm;
            }
    }
}

// The normalised autocorrelation of the window's length frames at each lag
// from shortest to longest (at index lag - shortest): the sum of
// x[i] x[i + lag] over the pairs in the window, divided by the root of the
// two runs' energies, 0 where either has none. The products' sums for
// every lag come from the window's power spectrum and back, with the
// window padded with silence so that no lag reaches round; the energies
// from running sums. That is n log n, where summing each lag on its own
// took n squared. The frames are real, so each transform is one of half
// the size, of the frames in pairs (even as real, odd as imaginary), taken
// apart after.
std::vector<double> autocorrelations(const float* window, std::size_t length, std::size_t shortest, std::size_t longest) {
    if (shortest > longest) return {};
    std::size_t size = 2;
    while (size < length + longest) size *= 2;
    const std::size_t half = size / 2;
    Spectrum turns{std::vector<double>(half), std::vector<double>(half)};
    // The second quarter turn is the first turned by -i.
    const std::size_t quarter = (half + 1) / 2;
    for (std::size_t k = 0; k < quarter; ++k) {
        const double angle = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(size);
        turns.re[k] = std::cos(angle);
        turns.im[k] = std::sin(angle);
        if (k + quarter < half) turns.re[k + quarter] = turns.im[k], turns.im[k + quarter] = -turns.re[k];
    }

    Spectrum z{std::vector<double>(half, 0.0), std::vector<double>(half, 0.0)};
    for (std::size_t i = 0; i < length; ++i) (i % 2 == 0 ? z.re : z.im)[i / 2] = window[i];
    transform(z, turns, false);
    // The power at frequencies 0 to half (the rest mirror them): the
    // spectra of the even frames (e) and the odd ones (o) from z's, then
    // the whole one's, e + o e^(-2 pi i k / size).
    std::vector<double> power(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        const std::size_t at = k % half, mirror = (half - k) % half;
        const double eRe = (z.re[at] + z.re[mirror]) / 2, eIm = (z.im[at] - z.im[mirror]) / 2;
        const double oRe = (z.im[at] + z.im[mirror]) / 2, oIm = (z.re[mirror] - z.re[at]) / 2;
        const double turnRe = k < half ? turns.re[k] : -1.0, turnIm = k < half ? turns.im[k] : 0.0;
        const double re = eRe + oRe * turnRe - oIm * turnIm, im = eIm + oRe * turnIm + oIm * turnRe;
        power[k] = re * re + im * im;
    }
    // Back the same way: the even lags' spectrum as real, the odd lags'
    // (the difference turned by e^(2 pi i k / size)) as imaginary.
    for (std::size_t k = 0; k < half; ++k) {
        const double sum = power[k] + power[half - k], difference = power[k] - power[half - k];
        const double oRe = difference * turns.re[k], oIm = -difference * turns.im[k];
        z.re[k] = sum - oIm;
        z.im[k] = oRe;
    }
    transform(z, turns, true);

    // before[n]: the energy of the first n frames; after[n]: of the frames from n.
    std::vector<double> before(length + 1, 0.0), after(length + 1, 0.0);
    for (std::size_t i = 0; i < length; ++i) before[i + 1] = before[i] + static_cast<double>(window[i]) * window[i];
    for (std::size_t i = length; i-- > 0;) after[i] = after[i + 1] + static_cast<double>(window[i]) * window[i];
    std::vector<double> correlations(longest - shortest + 1, 0.0);
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        const double a = before[length - lag], b = after[lag];
        const double product = (lag % 2 == 0 ? z.re : z.im)[lag / 2] / static_cast<double>(size);
        if (a > 0 && b > 0) correlations[lag - shortest] = product / std::sqrt(a * b);
    }
    return correlations;
}

double bestAutocorrelation(const float* window, std::size_t length, std::size_t shortest, std::size_t longest) {
    const std::vector<double> correlations = autocorrelations(window, length, shortest, longest);
    return correlations.empty() ? 0.0 : std::max(0.0, *std::max_element(correlations.begin(), correlations.end()));
}

}  // namespace

SampleCharacter characterOf(const ModuleSample& sample, int note) {
    SampleCharacter character;
    character.looped = sample.looped;
    const double rate = c4Rate * std::pow(2.0, (note - c4Note + sample.relativeNote + sample.fineTune / 128.0) / 12.0);
    character.seconds = sample.frames / rate;
    const std::vector<float>& sound = sample.sound;
    double energy = 0;
    for (const float value : sound) energy += value * value;
    character.sounds = energy > 1e-6 * static_cast<double>(sound.size() + 1);
    if (!character.sounds) return character;

    const std::size_t first = std::min(sound.size() / 4, static_cast<std::size_t>(skippedSeconds * rate));
    const std::size_t length = std::min(sound.size() - first, static_cast<std::size_t>(windowSeconds * rate) + 2);
    const float* window = sound.data() + first;
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < length; ++i) crossings += (window[i - 1] < 0) != (window[i] < 0);
    character.brightness = length > 1 ? static_cast<double>(crossings) / 2.0 * rate / static_cast<double>(length) : 0;

    // The best normalised autocorrelation over periods of 30 Hz to 4 kHz
    // that fit twice in the window.
    const std::size_t shortest = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 4000.0));
    const std::size_t longest = std::min(length / 2, static_cast<std::size_t>(rate / 30.0));
    character.periodic = bestAutocorrelation(window, length, shortest, longest);
    return character;
}

Role roleOf(const SampleCharacter& character) {
    // Must come first: a silent sample keeps periodic at 0 and would otherwise pass for noise.
    if (!character.sounds) return Role::Silent;
    if (character.looped) return Role::Tone;
    const bool noisy = character.periodic < pitchedAbove;
    const bool thump = character.seconds < 0.3 && character.brightness < 150;
    return (noisy && character.seconds < 2.0) || thump ? Role::Drum : Role::Tone;
}

int nearestDrum(const SampleCharacter& character) {
    enum { kick, snare, closedHat, openHat, lowTom, midTom, highTom, crash };
    const double bright = character.brightness;
    if (bright < 250) return kick;
    if (character.periodic >= 0.45 && bright < 1000) return bright < 400 ? lowTom : bright < 650 ? midTom : highTom;
    if (bright >= 5000) return character.seconds < 0.15 ? closedHat : character.seconds < 0.6 ? openHat : crash;
    // Left here are sounds from 250 up to 5000 that no tom took.
    return character.seconds > 0.8 && bright > 3000 ? crash : snare;
}

namespace {

// Loops up to this long are taken for a few cycles of the sound, whose
// pitch the loop's length gives.
constexpr std::uint32_t longestCycleLoop = 1024;
constexpr int mostLoopCycles = 16;
constexpr double sameCycle = 0.9;  // the loop's circular autocorrelation at a cycle's length
constexpr double c4Hertz = 261.6256;  // the pitch class of C

double circularCorrelation(const float* loop, std::size_t length, std::size_t lag) {
    double product = 0, energy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        product += loop[i] * loop[(i + lag) % length];
        energy += loop[i] * loop[i];
    }
    return energy > 0 ? product / energy : 0;
}

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool letter(char c) { return c >= 'a' && c <= 'z'; }

// Whether text has word at the start of one of its words; whole, where
// whole asks it, so that "bd" is not found in "abdul".
bool holds(const std::string& text, const std::string& word, bool whole = false) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !letter(text[at - 1])) && (!whole || end == text.size() || !letter(text[end]))) return true;
    }
    return false;
}

}  // namespace

namespace {

// The sound as it holds after its attack, at its own rate: from a tenth
// of a second in, or the loop's start where that is sooner, or a quarter
// of the sound where it is shorter; its loop played on (forth and back for
// a ping-pong loop) up to the frames a fundamental is looked for in, less
// their mean.
constexpr std::size_t pitchWindowFrames = 8192;
constexpr double attackSeconds = 0.1;

std::vector<float> heldSound(const ModuleSample& sample, double rate) {
    const std::vector<float>& sound = sample.sound;
    const std::uint64_t loopEnd = std::uint64_t{sample.loopStart} + sample.loopFrames;
    const bool loops = sample.looped && sample.loopFrames >= 2 && loopEnd <= sound.size();
    std::size_t first = std::min(sound.size() / 4, static_cast<std::size_t>(attackSeconds * rate));
    if (loops) first = std::min<std::size_t>(first, sample.loopStart);
    const std::size_t last = loops ? static_cast<std::size_t>(loopEnd) : std::min(sound.size(), first + pitchWindowFrames);
    std::vector<float> held(sound.begin() + static_cast<std::ptrdiff_t>(first), sound.begin() + static_cast<std::ptrdiff_t>(last));
    const std::size_t cycle = sample.pingPong ? 2 * std::size_t{sample.loopFrames} : sample.loopFrames;
    for (std::size_t i = 0; loops && held.size() < pitchWindowFrames; ++i) {
        const std::size_t at = i % cycle;
        held.push_back(sound[sample.loopStart + (at < sample.loopFrames ? at : cycle - 1 - at)]);
    }
    held.resize(std::min(held.size(), pitchWindowFrames));
    double mean = 0;
    for (const float value : held) mean += value;
    mean /= static_cast<double>(std::max<std::size_t>(held.size(), 1));
    for (float& value : held) value = static_cast<float>(value - mean);
    return held;
}

// Where a correlation's peak lies between lags, by the parabola through
// the lag at and its neighbours: at and a fraction either way.
double peakBetweenLags(const std::vector<double>& correlations, std::size_t at) {
    if (at == 0 || at + 1 >= correlations.size()) return static_cast<double>(at);
    const double a = correlations[at - 1], b = correlations[at], c = correlations[at + 1];
    const double bend = a - 2 * b + c;
    return static_cast<double>(at) + (bend < 0 ? 0.5 * (a - c) / bend : 0.0);
}

// The period of the sound's fundamental in frames, 0 where none is clear:
// the first lag, past the zero lag's own peak (where the correlation
// first falls below a half), whose peak is nearly as high as the best of
// 30 Hz to 4 kHz, which is the period itself and not a multiple of it;
// then that period measured again over as many periods as the frames
// hold, where the peak there is as high.
constexpr double clearAbove = 0.8;
constexpr double nearlyBest = 0.9;
constexpr int mostPeriodsMeasured = 32;

double fundamentalPeriod(const std::vector<float>& held, double rate) {
    const std::size_t shortest = std::max<std::size_t>(2, static_cast<std::size_t>(rate / 4000.0));
    const std::size_t longest = std::min(held.size() / 2, static_cast<std::size_t>(rate / 30.0));
    if (shortest >= longest) return 0;
    const std::vector<double> correlations = autocorrelations(held.data(), held.size(), 1, held.size() / 2);
    std::size_t from = shortest - 1;
    const std::size_t to = longest - 1;
    while (from <= to && correlations[from] >= 0.5) ++from;
    if (from > to) return 0;
    const double best = *std::max_element(correlations.begin() + static_cast<std::ptrdiff_t>(from),
                                          correlations.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    if (best < clearAbove) return 0;
    std::size_t at = from;
    while (correlations[at] < nearlyBest * best) ++at;
    while (at + 1 < correlations.size() && correlations[at + 1] >= correlations[at]) ++at;
    double period = peakBetweenLags(correlations, at) + 1;
    const int periods = std::min(mostPeriodsMeasured, static_cast<int>((static_cast<double>(correlations.size()) - 1) / period));
    if (periods >= 2) {
        auto near = static_cast<std::size_t>(std::lround(period * periods)) - 1;
        while (near + 1 < correlations.size() && correlations[near + 1] > correlations[near]) ++near;
        while (near > 0 && correlations[near - 1] > correlations[near]) --near;
        if (correlations[near] >= nearlyBest * best) period = (peakBetweenLags(correlations, near) + 1) / periods;
    }
    return period;
}

// A sound within this of the pitch its relative note and fine-tune name
// is taken as tuned by them.
constexpr double tunedWithin = 0.25;

}  // namespace

SamplePitch pitchOffsetOf(const ModuleSample& sample) {
    const double named = sample.relativeNote + sample.fineTune / 128.0;
    const double rate = c4Rate * std::pow(2.0, named / 12.0);
    // The semitones a sound of hertz at C-4 lies above C-4, in the octave
    // nearest the relative note's.
    const auto aboveNote = [named](double hertz) {
        const double sounded = 12.0 * std::log2(hertz / c4Hertz);
        return sounded - 12.0 * std::round((sounded - named) / 12.0);
    };
    const std::uint64_t loopEnd = std::uint64_t{sample.loopStart} + sample.loopFrames;
    if (sample.looped && !sample.pingPong && sample.loopFrames >= 2 && sample.loopFrames <= longestCycleLoop &&
        loopEnd <= sample.sound.size()) {
        const float* loop = sample.sound.data() + sample.loopStart;
        const std::size_t length = sample.loopFrames;
        int cycles = 1;
        for (int k = mostLoopCycles; k >= 2; --k) {
            const auto lag = static_cast<std::size_t>(std::lround(static_cast<double>(length) / k));
            if (lag >= 2 && circularCorrelation(loop, length, lag) >= sameCycle) {
                cycles = k;
                break;
            }
        }
        return {aboveNote(rate * cycles / static_cast<double>(length)), PitchSource::Loop};
    }
    const double period = fundamentalPeriod(heldSound(sample, rate), rate);
    if (period > 0) {
        const double sounded = aboveNote(rate / period);
        if (std::fabs(sounded - named) > tunedWithin) return {sounded, PitchSource::Sound};
    }
    return {named, PitchSource::Named};
}

int drumOfName(const std::string& name) {
    enum { kick, snare, closedHat, openHat, lowTom, midTom, highTom, crash };
    const std::string text = lowered(name);
    if (holds(text, "kick") || holds(text, "bassdrum") || holds(text, "bass drum") || holds(text, "bd", true)) return kick;
    if (holds(text, "snare") || holds(text, "snr", true) || holds(text, "sd", true) || holds(text, "clap")) return snare;
    const bool hat = holds(text, "hat") || holds(text, "hihat") || holds(text, "hi-hat") || holds(text, "hh", true);
    if (hat && holds(text, "open")) return openHat;
    if (hat) return closedHat;
    if (holds(text, "tom", true) || holds(text, "toms", true)) return midTom;
    if (holds(text, "crash") || holds(text, "cymbal")) return crash;
    if (holds(text, "perc") || holds(text, "drum")) return drumCount;
    return -1;
}

bool toneOfName(const std::string& name) {
    const std::string text = lowered(name);
    if (drumOfName(name) >= 0) return false;
    for (const char* word : {"bass", "lead", "pad", "string", "piano", "organ", "synth", "chord", "flute", "guitar",
                             "brass", "bell", "arp", "saw", "square", "sine", "choir", "vox"})
        if (holds(text, word)) return true;
    return false;
}

RoleDecision decideRole(const SampleCharacter& character, int pitches, const std::string& sampleName,
                        const std::string& instrumentName) {
    const int byName = drumOfName(sampleName) >= 0 ? drumOfName(sampleName) : drumOfName(instrumentName);
    const int bySound = nearestDrum(character);
    if (!character.sounds) return {Role::Silent, bySound, RoleReason::Sound};
    if (byName >= 0 && pitches <= 2) return {Role::Drum, byName < drumCount ? byName : bySound, RoleReason::Name};
    const bool pitched = character.looped || character.periodic >= pitchedAbove;
    if (pitches >= manyPitches && pitched) return {Role::Tone, bySound, RoleReason::ManyPitches};
    if (byName < 0 && (toneOfName(sampleName) || toneOfName(instrumentName))) return {Role::Tone, bySound, RoleReason::Name};
    if (character.looped) return {Role::Tone, bySound, RoleReason::Looped};
    constexpr double longestHit = 1.0;
    if (pitches == 1 && character.seconds < longestHit) return {Role::Drum, bySound, RoleReason::OnePitch};
    return {roleOf(character), bySound, RoleReason::Sound};
}
