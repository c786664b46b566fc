#include "module_instruments.h"

#include <algorithm>

namespace {

// Offsets in an instrument header, and in a sample header.
constexpr std::uint64_t instrumentName = 4;
constexpr std::uint64_t noteSampleMap = 33;
constexpr std::uint64_t volumeEnvelope = 129;  // 12 points of a tick and a volume, words
constexpr std::uint64_t volumePoints = 225;
constexpr std::uint64_t volumeType = 233;
constexpr std::uint64_t volumeFadeOut = 239;
constexpr std::uint64_t envelopeFields = 241;
constexpr std::size_t mostEnvelopePoints = 12;
constexpr std::uint8_t envelopeOn = 0x01, envelopeSustain = 0x02, envelopeLoop = 0x04;
constexpr std::uint64_t sampleLength = 0;
constexpr std::uint64_t sampleLoopStart = 4;
constexpr std::uint64_t sampleLoopLength = 8;
constexpr std::uint64_t sampleVolume = 12;
constexpr std::uint64_t sampleFineTune = 13;
constexpr std::uint64_t sampleType = 14;
constexpr std::uint64_t sampleRelativeNote = 16;
constexpr std::uint64_t samplePacking = 17;
constexpr std::uint64_t sampleName = 18;
constexpr std::uint8_t packedMark = 0xAD;  // ModPlug's packed 8-bit data: a table of 16 deltas, then a nibble a frame
constexpr std::uint64_t packedTable = 16;
constexpr std::uint8_t loopBits = 0x03;
constexpr std::uint8_t pingPongLoop = 0x02;
constexpr std::uint8_t sixteenBits = 0x10;
constexpr std::size_t nameLength = 22;

std::string textAt(const ModuleImage& image, std::uint64_t offset) {
    std::string text;
    for (std::size_t i = 0; i < nameLength; ++i) {
        const char c = static_cast<char>(byteAt(image, offset + i));
        if (c == '\0') break;
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reads the sample header at offset; gives its data's length in bytes.
std::uint64_t readSampleHeader(const ModuleImage& image, std::uint64_t offset, ModuleSample& sample) {
    const std::uint32_t bytes = longAt(image, offset + sampleLength);
    const std::uint8_t type = byteAt(image, offset + sampleType);
    const bool wide = (type & sixteenBits) != 0;
    sample.wide = wide;
    sample.name = textAt(image, offset + sampleName);
    sample.frames = wide ? bytes / 2 : bytes;
    sample.looped = (type & loopBits) != 0 && longAt(image, offset + sampleLoopLength) != 0;
    sample.pingPong = sample.looped && (type & loopBits) == pingPongLoop;
    sample.loopStart = longAt(image, offset + sampleLoopStart) / (wide ? 2 : 1);
    sample.loopFrames = longAt(image, offset + sampleLoopLength) / (wide ? 2 : 1);
    sample.volume = std::min<int>(64, byteAt(image, offset + sampleVolume));
    sample.fineTune = static_cast<std::int8_t>(byteAt(image, offset + sampleFineTune));
    sample.relativeNote = static_cast<std::int8_t>(byteAt(image, offset + sampleRelativeNote));
    sample.packed = !wide && byteAt(image, offset + samplePacking) == packedMark;
    return sample.packed ? packedTable + (std::uint64_t{bytes} + 1) / 2 : bytes;
}

// Decodes the delta-coded data at offset, as far as the image holds it and
// at most soundFramesKept frames.
void readSound(const ModuleImage& image, std::uint64_t offset, std::uint64_t bytes, ModuleSample& sample) {
    const bool wide = sample.wide;
    const std::uint64_t end = offset + bytes < image.size ? offset + bytes : image.size;
    int previous = 0;
    if (sample.packed) {
        for (std::uint64_t at = offset + packedTable; at < end && sample.sound.size() < soundFramesKept; ++at)
            for (const int nibble : {byteAt(image, at) & 0x0F, byteAt(image, at) >> 4}) {
                previous = static_cast<std::int8_t>(previous + byteAt(image, offset + static_cast<std::uint64_t>(nibble)));
                sample.sound.push_back(static_cast<float>(previous) / 128.0f);
            }
        return;
    }
    for (std::uint64_t at = offset; at + (wide ? 1 : 0) < end && sample.sound.size() < soundFramesKept;
         at += wide ? 2 : 1) {
        if (wide) {
            previous = static_cast<std::int16_t>(previous + wordAt(image, at));
            sample.sound.push_back(static_cast<float>(previous) / 32768.0f);
        } else {
            previous = static_cast<std::int8_t>(previous + byteAt(image, at));
            sample.sound.push_back(static_cast<float>(previous) / 128.0f);
        }
    }
}

}  // namespace

std::vector<ModuleInstrument> readInstruments(const ModuleImage& image, const ModuleLayout& layout) {
    std::vector<ModuleInstrument> instruments;
    const int count = wordAt(image, xm::instrumentCount);
    std::uint64_t offset = layout.instrumentsOffset;
    // Up to version 1.03 all the sample data follows the patterns.
    std::uint64_t dataOffset = layout.patterns.empty() ? 0 : layout.patterns.back().dataEnd;
    struct Pending {
        std::size_t instrument, sample;
        std::uint64_t bytes;
    };
    std::vector<Pending> pending;
    for (int i = 0; i < count && offset + xm::instrumentFieldsRead <= image.size; ++i) {
        ModuleInstrument& instrument = instruments.emplace_back();
        const std::uint32_t headerLength = longAt(image, offset + xm::instrumentHeaderLength);
        const int samples = wordAt(image, offset + xm::instrumentSampleCount);
        instrument.name = textAt(image, offset + instrumentName);
        if (samples > 0 && headerLength >= noteSampleMap + 96)
            for (std::size_t n = 0; n < 96; ++n) instrument.sampleOfNote[n] = byteAt(image, offset + noteSampleMap + n);
        if (samples > 0 && headerLength >= envelopeFields && (byteAt(image, offset + volumeType) & envelopeOn) != 0) {
            const std::size_t points = std::min<std::size_t>(mostEnvelopePoints, byteAt(image, offset + volumePoints));
            for (std::size_t p = 0; p < points; ++p)
                instrument.envelope.push_back({wordAt(image, offset + volumeEnvelope + 4 * p),
                                               std::min<int>(64, wordAt(image, offset + volumeEnvelope + 4 * p + 2))});
            instrument.sustained = (byteAt(image, offset + volumeType) & envelopeSustain) != 0;
            instrument.envelopeLoops = (byteAt(image, offset + volumeType) & envelopeLoop) != 0;
            instrument.fadeOut = wordAt(image, offset + volumeFadeOut);
        }
        std::uint64_t at = offset + headerLength;
        std::vector<std::uint64_t> lengths;
        for (int s = 0; s < samples && at + xm::sampleHeaderSize <= image.size; ++s, at += xm::sampleHeaderSize) {
            ModuleSample& sample = instrument.samples.emplace_back();
            lengths.push_back(readSampleHeader(image, at, sample));
        }
        offset = nextInstrumentOffset(image, offset);
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (layout.format.instrumentsFirst) {
                pending.push_back({instruments.size() - 1, s, lengths[s]});
                continue;
            }
            readSound(image, offset, lengths[s], instrument.samples[s]);
            offset += lengths[s];
        }
    }
    if (dataOffset == 0) dataOffset = offset;
    for (const Pending& p : pending) {
        readSound(image, dataOffset, p.bytes, instruments[p.instrument].samples[p.sample]);
        dataOffset += p.bytes;
    }
    return instruments;
}
