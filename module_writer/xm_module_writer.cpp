#include "xm_module_writer.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"
#include "note_names.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void putWord(Bytes& out, std::size_t at, unsigned value) { putWordLE(&out[at], static_cast<std::uint16_t>(value)); }

void putLong(Bytes& out, std::size_t at, std::uint32_t value) { putLongLE(&out[at], value); }

void appendCell(Bytes& data, const XmCell& cell, bool packed) {
    const std::uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effectType, cell.effectParam};
    if (!packed) {
        data.insert(data.end(), fields, fields + 5);
        return;
    }
    std::uint8_t flags = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) flags = static_cast<std::uint8_t>(flags | 1 << i);
    data.push_back(flags);
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) data.push_back(fields[i]);
}

Bytes patternData(const XmPattern& pattern, int channels) {
    if (pattern.data) return *pattern.data;
    Bytes data;
    const std::size_t cellCount = static_cast<std::size_t>(pattern.rows) * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < cellCount; ++i)
        appendCell(data, i < pattern.cells.size() ? pattern.cells[i] : XmCell{}, pattern.packed);
    return data;
}

void putText(Bytes& out, std::size_t at, const std::string& text, std::size_t size) {
    std::memcpy(&out[at], text.data(), std::min(text.size(), size));
}

// The instrument header and its sample headers. With samples the header
// is the full 263 bytes: the note-to-sample map, the envelopes, vibrato and
// fade-out; without, only size, name, type and count.
void appendInstrumentHeaders(Bytes& out, const XmInstrument& instrument) {
    const bool hasSamples = !instrument.samples.empty();
    const std::uint32_t headerSize = hasSamples ? 263 : 29;
    const std::size_t at = out.size();
    out.resize(at + headerSize, 0);
    putLong(out, at, headerSize);
    putText(out, at + 4, instrument.name, 22);
    putWord(out, at + 27, static_cast<unsigned>(instrument.samples.size()));
    if (!hasSamples) return;
    putLong(out, at + 29, 40);  // each sample header's size
    // The note-to-sample map (at + 33, 96 bytes) stays 0: every note plays the first sample.
    const std::size_t points = std::min<std::size_t>(instrument.volumeEnvelope.size(), 12);
    for (std::size_t i = 0; i < points; ++i) {
        putWord(out, at + 129 + 4 * i, instrument.volumeEnvelope[i].tick);
        putWord(out, at + 131 + 4 * i, instrument.volumeEnvelope[i].volume);
    }
    out[at + 225] = static_cast<std::uint8_t>(points);
    if (points > 0) out[at + 233] = 1;  // volume envelope on

    for (const XmSample& sample : instrument.samples) {
        const std::size_t s = out.size();
        out.resize(s + 40, 0);
        putLong(out, s, static_cast<std::uint32_t>(sample.data.size()));
        putLong(out, s + 4, sample.loopStart);
        putLong(out, s + 8, sample.loopLength);
        out[s + 12] = sample.volume;
        out[s + 13] = static_cast<std::uint8_t>(sample.fineTune);
        out[s + 14] = sample.loopLength != 0 ? 1 : 0;  // forward loop, 8-bit
        out[s + 15] = 128;                             // panning: centre
        out[s + 16] = static_cast<std::uint8_t>(sample.relativeNote);
        putText(out, s + 18, sample.name, 22);
    }
}

// The instrument's sample data, delta-encoded.
void appendSampleData(Bytes& out, const XmInstrument& instrument) {
    for (const XmSample& sample : instrument.samples) {
        std::uint8_t previous = 0;
        for (const std::int8_t value : sample.data) {
            const auto current = static_cast<std::uint8_t>(value);
            out.push_back(static_cast<std::uint8_t>(current - previous));
            previous = current;
        }
    }
}

}  // namespace

void setCell(XmPattern& pattern, int channels, int row, int channel, const XmCell& cell) {
    const std::size_t index = static_cast<std::size_t>(row * channels + channel);
    if (pattern.cells.size() <= index) pattern.cells.resize(index + 1);
    pattern.cells[index] = cell;
}

std::vector<std::uint8_t> writeXmModule(const XmModule& module) {
    const int songLength = module.songLength.value_or(static_cast<int>(module.orders.size()));
    const std::size_t orderSlots = module.compactHeader ? module.orders.size() : 256;
    const std::uint32_t headerSize =
        module.headerSize.value_or(module.compactHeader ? static_cast<std::uint32_t>(20 + orderSlots) : 276);

    Bytes out(0x50, 0);
    std::memcpy(out.data(), "Extended Module: ", 17);
    std::memcpy(out.data() + 17, module.name.data(), module.name.size() < 20 ? module.name.size() : 20);
    out[0x25] = 0x1A;
    std::memcpy(out.data() + 0x26, "Korvel Tools        ", 20);
    putWord(out, 0x3A, module.version);
    putLong(out, 0x3C, headerSize);
    putWord(out, 0x40, static_cast<unsigned>(songLength));
    putWord(out, 0x42, static_cast<unsigned>(module.restartPosition));
    putWord(out, 0x44, static_cast<unsigned>(module.channels));
    putWord(out, 0x46, static_cast<unsigned>(module.patternCount.value_or(static_cast<int>(module.patterns.size()))));
    putWord(out, 0x48, static_cast<unsigned>(module.instruments.size()));
    putWord(out, 0x4A, 1);  // linear frequency table
    putWord(out, 0x4C, static_cast<unsigned>(module.defaultTempo));
    putWord(out, 0x4E, static_cast<unsigned>(module.defaultBpm));
    Bytes orders(orderSlots, 0);
    std::copy_n(module.orders.begin(), std::min(orderSlots, module.orders.size()), orders.begin());
    out.insert(out.end(), orders.begin(), orders.end());
    out.resize(0x3C + headerSize, 0);

    const bool instrumentsFirst = module.version <= 0x0103;
    const bool byteRowCount = module.version <= 0x0102;
    if (instrumentsFirst)
        for (const XmInstrument& instrument : module.instruments) appendInstrumentHeaders(out, instrument);
    for (const XmPattern& pattern : module.patterns) {
        const Bytes data = patternData(pattern, module.channels);
        const std::uint32_t fields = byteRowCount ? 8 : 9;
        const std::uint32_t headerLength = pattern.headerLength.value_or(fields);
        const std::size_t at = out.size();
        out.resize(at + std::max(headerLength, fields), 0);
        putLong(out, at, headerLength);
        out[at + 4] = pattern.packingType;
        if (byteRowCount) {
            out[at + 5] = static_cast<std::uint8_t>(pattern.rows - 1);
            putWord(out, at + 6, static_cast<unsigned>(data.size()));
        } else {
            putWord(out, at + 5, static_cast<unsigned>(pattern.rows));
            putWord(out, at + 7, static_cast<unsigned>(data.size()));
        }
        out.insert(out.end(), data.begin(), data.end());
    }
    for (const XmInstrument& instrument : module.instruments) {
        if (!instrumentsFirst) appendInstrumentHeaders(out, instrument);
        appendSampleData(out, instrument);
    }
    return out;
}

std::uint8_t noteNumber(const std::string& name) {
    if (name.size() != 3 || name[2] < '0' || name[2] > '7') return 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (name.compare(0, 2, semitoneNames[semitone]) == 0) return static_cast<std::uint8_t>(12 * (name[2] - '0') + semitone + 1);
    return 0;
}
