/*
 * Walks the instruments in file order, reading each one's header, then its sample headers, then
 * the sound. The sample headers give the byte lengths by which the walk finds the sounds, so an
 * instrument's lengths are gathered before its sound is read. Where the format puts the
 * instruments first, the sounds wait in a list until the last header is read. The loops stop at
 * the image's end, so a short file yields fewer instruments, samples or frames.
 */
#include "module_instruments.h"

#include <algorithm>

namespace {

// A zero byte ends the text early, bytes outside printable ASCII become '?', and trailing spaces
// are dropped.
std::string textAt(const ModuleImage& image, std::uint64_t offset, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(byteAt(image, offset + i));
        if (c == '\0') break;
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reads the sample header at offset; gives its data's length in bytes.
std::uint64_t readSampleHeader(const ModuleImage& image, std::uint64_t offset, ModuleSample& sample) {
    const std::uint32_t bytes = longAt(image, offset + xm::sampleLength);
    const std::uint8_t type = byteAt(image, offset + xm::sampleType);
    const bool wide = (type & xm::sixteenBits) != 0;
    sample.wide = wide;
    sample.name = textAt(image, offset + xm::sampleName, xm::sampleNameLength);
    // The header counts bytes, so 16-bit samples halve them: 1000 bytes are 500 frames. The loop's
    // start and length below follow the same rule.
    sample.frames = wide ? bytes / 2 : bytes;
    // A loop type with a loop length of zero counts as no loop.
    sample.looped = (type & xm::loopBits) != 0 && longAt(image, offset + xm::sampleLoopLength) != 0;
    sample.pingPong = sample.looped && (type & xm::loopBits) == xm::pingPongLoop;
    sample.loopStart = longAt(image, offset + xm::sampleLoopStart) / (wide ? 2 : 1);
    sample.loopFrames = longAt(image, offset + xm::sampleLoopLength) / (wide ? 2 : 1);
    sample.volume = std::min<int>(xm::mostVolume, byteAt(image, offset + xm::sampleVolume));
    sample.fineTune = static_cast<std::int8_t>(byteAt(image, offset + xm::sampleFineTune));
    sample.relativeNote = static_cast<std::int8_t>(byteAt(image, offset + xm::sampleRelativeNote));
    sample.packed = !wide && byteAt(image, offset + xm::samplePacking) == xm::packedMark;
    // Packed frames lie two to a byte after the table, an odd one taking a byte of its own: with a
    // table of 16, a length of 5 fills 16 + 3 = 19 bytes. The caller steps by this result, so an
    // error here would shift the samples that follow.
    return sample.packed ? xm::packedTable + (std::uint64_t{bytes} + 1) / 2 : bytes;
}

// Decodes the delta-coded data at offset, as far as the image holds it and
// at most soundFramesKept frames.
void readSound(const ModuleImage& image, std::uint64_t offset, std::uint64_t bytes, ModuleSample& sample) {
    const bool wide = sample.wide;
    // For an offset past the image, end falls at or below it, so the loops do not run and the
    // sound stays empty.
    const std::uint64_t end = offset + bytes < image.size ? offset + bytes : image.size;
    int previous = 0;
    if (sample.packed) {
        for (std::uint64_t at = offset + xm::packedTable; at < end && sample.sound.size() < soundFramesKept; ++at)
            for (const int nibble : {byteAt(image, at) & 0x0F, byteAt(image, at) >> 4}) {
                // The low nibble comes first, and each picks its delta from the table at offset.
                // The cast wraps the sum to 8 bits, which makes high bytes act as negative deltas:
                // 10 + 255 = 265 becomes 9.
                previous = static_cast<std::int8_t>(previous + byteAt(image, offset + static_cast<std::uint64_t>(nibble)));
                sample.sound.push_back(static_cast<float>(previous) / 128.0f);
            }
        return;
    }
    // A 16-bit frame needs both its bytes before end, so a lone last byte is dropped.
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
    // Holds indices, not pointers, since instruments grows while entries wait and growing can move
    // its elements.
    struct Pending {
        std::size_t instrument, sample;
        std::uint64_t bytes;
    };
    std::vector<Pending> pending;
    for (int i = 0; i < count && offset + xm::instrumentFieldsRead <= image.size; ++i) {
        ModuleInstrument& instrument = instruments.emplace_back();
        const std::uint32_t headerLength = longAt(image, offset + xm::instrumentHeaderLength);
        const int samples = wordAt(image, offset + xm::instrumentSampleCount);
        instrument.name = textAt(image, offset + xm::instrumentName, xm::instrumentNameLength);
        // The map, and the envelope below, are read only where the header is long enough to hold
        // them; otherwise the map stays all zeros and the envelope empty.
        if (samples > 0 && headerLength >= xm::noteSampleMap + xm::noteSampleMapLength)
            for (std::size_t n = 0; n < xm::noteSampleMapLength; ++n)
                instrument.sampleOfNote[n] = byteAt(image, offset + xm::noteSampleMap + n);
        if (samples > 0 && headerLength >= xm::volumeFadeOutEnd &&
            (byteAt(image, offset + xm::volumeType) & xm::envelopeOn) != 0) {
            const std::size_t points =
                std::min<std::size_t>(xm::mostEnvelopePoints, byteAt(image, offset + xm::volumePoints));
            for (std::size_t p = 0; p < points; ++p) {
                const std::uint64_t point = offset + xm::volumeEnvelope + xm::envelopePointSize * p;
                instrument.envelope.push_back(
                    {wordAt(image, point), std::min<int>(xm::mostVolume, wordAt(image, point + xm::envelopePointVolume))});
            }
            instrument.sustained = (byteAt(image, offset + xm::volumeType) & xm::envelopeSustain) != 0;
            instrument.envelopeLoops = (byteAt(image, offset + xm::volumeType) & xm::envelopeLoop) != 0;
            instrument.fadeOut = wordAt(image, offset + xm::volumeFadeOut);
        }
        // Sample headers start where the instrument's own stated header length ends, not after a
        // fixed size.
        std::uint64_t at = offset + headerLength;
        std::vector<std::uint64_t> lengths;
        for (int s = 0; s < samples && at + xm::sampleHeaderSize <= image.size; ++s, at += xm::sampleHeaderSize) {
            ModuleSample& sample = instrument.samples.emplace_back();
            lengths.push_back(readSampleHeader(image, at, sample));
        }
        // Must run while offset is still on this instrument's header. It then stands at this
        // instrument's sound or, with instruments first, at the next instrument.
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
    // With no patterns to follow, the waiting sounds start right after the last instrument read.
    if (dataOffset == 0) dataOffset = offset;
    // The sounds lie in the order of their headers, each starting where the one before ends, so
    // the list must keep that order.
    for (const Pending& p : pending) {
        readSound(image, dataOffset, p.bytes, instruments[p.instrument].samples[p.sample]);
        dataOffset += p.bytes;
    }
    return instruments;
}
