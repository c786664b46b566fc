/*
 * Turns an XmModule into the bytes of an XM file: the fixed header, the order table, then each
 * pattern's header and data. Optional fields replace computed values, so a test can declare a
 * length, size or count that disagrees with what is stored. Header words keep only their low 16
 * bits.
 */
#include "xm_module_writer.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void putWord(Bytes& out, std::size_t at, unsigned value) { putWordLE(&out[at], static_cast<std::uint16_t>(value)); }

void putLong(Bytes& out, std::size_t at, std::uint32_t value) { putLongLE(&out[at], value); }

// A packed cell is a flag byte, bit 7 set and bits 0 to 4 for the fields that are not 0, then
// those fields: note 49 and instrument 1 give 0x83 0x31 0x01. A raw cell has no flag byte; readers
// know it by a clear top bit, so its note must be under 0x80.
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

}  // namespace

// Cells run row by row: with 10 channels, row 2 channel 0 is index 20 and grows the list to 21.
// channels must be the module's own, or the cells are written to other places.
void setCell(XmPattern& pattern, int channels, int row, int channel, const XmCell& cell) {
    const std::size_t index = static_cast<std::size_t>(row * channels + channel);
    if (pattern.cells.size() <= index) pattern.cells.resize(index + 1);
    pattern.cells[index] = cell;
}

std::vector<std::uint8_t> writeXmModule(const XmModule& module) {
    const int songLength = module.songLength.value_or(static_cast<int>(module.orders.size()));
    const std::size_t orderSlots = module.compactHeader ? module.orders.size() : 256;
    // The size counts from 0x3C: 20 fixed bytes plus the orders, so 276 for 256 slots and 22 for a
    // compact header with 2.
    const std::uint32_t headerSize =
        module.headerSize.value_or(module.compactHeader ? static_cast<std::uint32_t>(20 + orderSlots) : 276);

    Bytes out(0x50, 0);
    std::memcpy(out.data(), "Extended Module: ", 17);
    std::memcpy(out.data() + 17, module.name.data(), module.name.size() < 20 ? module.name.size() : 20);
    out[0x25] = 0x1A;
    std::memcpy(out.data() + 0x26, "korvel tests        ", 20);
    putWord(out, 0x3A, 0x0104);
    putLong(out, 0x3C, headerSize);
    putWord(out, 0x40, static_cast<unsigned>(songLength));
    putWord(out, 0x42, static_cast<unsigned>(module.restartPosition));
    putWord(out, 0x44, static_cast<unsigned>(module.channels));
    putWord(out, 0x46, static_cast<unsigned>(module.patternCount.value_or(static_cast<int>(module.patterns.size()))));
    putWord(out, 0x4A, 1);  // linear frequency table
    putWord(out, 0x4C, static_cast<unsigned>(module.defaultTempo));
    putWord(out, 0x4E, static_cast<unsigned>(module.defaultBpm));
    Bytes orders(orderSlots, 0);
    std::copy_n(module.orders.begin(), std::min(orderSlots, module.orders.size()), orders.begin());
    out.insert(out.end(), orders.begin(), orders.end());
    // A given header size wins over the orders: a smaller one cuts the table, a larger one pads it
    // with zeros.
    out.resize(0x3C + headerSize, 0);

    for (const XmPattern& pattern : module.patterns) {
        const Bytes data = patternData(pattern, module.channels);
        const std::size_t at = out.size();
        // The fixed fields take 9 bytes, so that much is made even when the declared length is
        // shorter.
        out.resize(at + std::max<std::uint32_t>(pattern.headerLength, 9), 0);
        putLong(out, at, pattern.headerLength);
        out[at + 4] = pattern.packingType;
        putWord(out, at + 5, static_cast<unsigned>(pattern.rows));
        putWord(out, at + 7, static_cast<unsigned>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// C-0 gives 1, C-4 gives 12 * 4 + 0 + 1 = 49 and B-7 gives 96; a name of another form gives 0.
std::uint8_t noteNumber(const std::string& name) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (name.size() != 3 || name[2] < '0' || name[2] > '7') return 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (name.compare(0, 2, names[semitone]) == 0) return static_cast<std::uint8_t>(12 * (name[2] - '0') + semitone + 1);
    return 0;
}
