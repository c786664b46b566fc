/*
 * Builds an XM module in memory, front to back, in one growing byte vector. Each block is appended
 * as zeros and its fields are then set by offset, so whatever is not set reads as 0. The module's
 * version decides the layout: either all instrument headers come before the patterns and the
 * sample data after them, or each instrument's headers and data follow the patterns together.
 * Counts and lengths the module sets itself are written as given, even where they differ from its
 * contents.
 */
#include "xm_module_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "little_endian.h"
#include "note_names.h"
#include "xm_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits only. out must already reach past both bytes, since nothing here grows
// it.
void putWord(Bytes& out, std::size_t at, unsigned value) { putWordLE(&out[at], static_cast<std::uint16_t>(value)); }

void putLong(Bytes& out, std::size_t at, std::uint32_t value) { putLongLE(&out[at], value); }

// A cell's fields in file order, each with the flag that says it follows.
constexpr std::uint8_t cellFieldFlags[xm::unpackedCellLength] = {
    xm::cellHasNote, xm::cellHasInstrument, xm::cellHasVolume, xm::cellHasEffectType, xm::cellHasEffectParam};

// Unpacked, a cell is its five fields. Packed, it is a flag byte and then the fields that are not
// 0: a cell with only note 49 takes two bytes, and an empty cell still takes one, so that a reader
// can count the cells.
void appendCell(Bytes& data, const XmCell& cell, bool packed) {
    const std::uint8_t fields[xm::unpackedCellLength] = {cell.note, cell.instrument, cell.volume, cell.effectType,
                                                         cell.effectParam};
    if (!packed) {
        data.insert(data.end(), std::begin(fields), std::end(fields));
        return;
    }
    std::uint8_t flags = xm::cellPacked;
    for (std::size_t i = 0; i < xm::unpackedCellLength; ++i)
        if (fields[i] != 0) flags = static_cast<std::uint8_t>(flags | cellFieldFlags[i]);
    data.push_back(flags);
    for (const std::uint8_t field : fields)
        if (field != 0) data.push_back(field);
}

Bytes patternData(const XmPattern& pattern, int channels) {
    // Ready-made data goes out untouched, and the cells and the packed setting are then ignored.
    if (pattern.data) return *pattern.data;
    Bytes data;
    const std::size_t cellCount = static_cast<std::size_t>(pattern.rows) * static_cast<std::size_t>(channels);
    // cells may stop short of the pattern's end; the rest is written as default cells.
    for (std::size_t i = 0; i < cellCount; ++i)
        appendCell(data, i < pattern.cells.size() ? pattern.cells[i] : XmCell{}, pattern.packed);
    return data;
}

void putText(Bytes& out, std::size_t at, const std::string& text, std::size_t size) {
    // Text longer than its field is cut without a terminator; shorter text leaves the bytes after
    // it as they were.
    std::memcpy(&out[at], text.data(), std::min(text.size(), size));
}

// The instrument header and its sample headers. With samples the header
// is full size: the note-to-sample map, the envelopes, vibrato and
// fade-out; without, only size, name, type and count.
void appendInstrumentHeaders(Bytes& out, const XmInstrument& instrument) {
    const bool hasSamples = !instrument.samples.empty();
    const std::uint32_t headerSize = hasSamples ? xm::fullInstrumentHeaderSize : xm::sampleFreeInstrumentHeaderSize;
    // Positions are kept as indexes, not pointers, because each resize may move the bytes.
    const std::size_t at = out.size();
    out.resize(at + headerSize, 0);
    putLong(out, at + xm::instrumentHeaderLength, headerSize);
    putText(out, at + xm::instrumentName, instrument.name, xm::instrumentNameLength);
    putWord(out, at + xm::instrumentSampleCount, static_cast<unsigned>(instrument.samples.size()));
    if (!hasSamples) return;
    putLong(out, at + xm::instrumentSampleHeaderSize, xm::sampleHeaderSize);
    // The note-to-sample map stays 0: every note plays the first sample.
    const std::size_t points = std::min(instrument.volumeEnvelope.size(), xm::mostEnvelopePoints);
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t point = at + xm::volumeEnvelope + xm::envelopePointSize * i;
        putWord(out, point, instrument.volumeEnvelope[i].tick);
        putWord(out, point + xm::envelopePointVolume, instrument.volumeEnvelope[i].volume);
    }
    // An instrument without points leaves the envelope off; {0, 64}, {2, 40}, {8, 0} writes a
    // count of 3 and turns it on.
    out[at + xm::volumePoints] = static_cast<std::uint8_t>(points);
    if (points > 0) out[at + xm::volumeType] = xm::envelopeOn;

    // All of the instrument's sample headers come before any sample data, so the data has a
    // function and a loop of its own.
    for (const XmSample& sample : instrument.samples) {
        const std::size_t s = out.size();
        out.resize(s + xm::sampleHeaderSize, 0);
        putLong(out, s + xm::sampleLength, static_cast<std::uint32_t>(sample.data.size()));
        putLong(out, s + xm::sampleLoopStart, sample.loopStart);
        putLong(out, s + xm::sampleLoopLength, sample.loopLength);
        out[s + xm::sampleVolume] = sample.volume;
        out[s + xm::sampleFineTune] = static_cast<std::uint8_t>(sample.fineTune);
        // A loop length of 0 is what marks a sample as playing once.
        out[s + xm::sampleType] = sample.loopLength != 0 ? xm::forwardLoop : 0;  // 8-bit
        out[s + xm::samplePanning] = xm::centrePanning;
        out[s + xm::sampleRelativeNote] = static_cast<std::uint8_t>(sample.relativeNote);
        putText(out, s + xm::sampleName, sample.name, xm::sampleNameLength);
    }
}

// The instrument's sample data, delta-encoded.
void appendSampleData(Bytes& out, const XmInstrument& instrument) {
    for (const XmSample& sample : instrument.samples) {
        // Each sample starts again from 0. The differences wrap at 256: 96, 96, -96 is stored as
        // 96, 0, 64, and adding them up modulo 256 gives the values back.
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
    // channels must be the module's channel count, as patternData reads the cells with that width;
    // row 2, channel 1 of 4 channels is cell 9. The list grows just far enough to hold the cell.
    const std::size_t index = static_cast<std::size_t>(row * channels + channel);
    if (pattern.cells.size() <= index) pattern.cells.resize(index + 1);
    pattern.cells[index] = cell;
}

std::vector<std::uint8_t> writeXmModule(const XmModule& module) {
    const int songLength = module.songLength.value_or(static_cast<int>(module.orders.size()));
    // A compact header has a slot for each order and no more; otherwise the table has its fixed
    // size, orders past it are dropped and unused slots stay 0.
    const std::size_t orderSlots = module.compactHeader ? module.orders.size() : std::size_t{xm::orderTableSize};
    const std::uint32_t headerSize = module.headerSize.value_or(
        module.compactHeader ? static_cast<std::uint32_t>(xm::headerFieldsSize + orderSlots) : xm::fullHeaderSize);

    Bytes out(xm::orderTable, 0);
    std::memcpy(out.data(), xm::idText, xm::idTextLength);
    putText(out, xm::moduleName, module.name, xm::moduleNameLength);
    out[xm::nameEnd] = xm::endOfName;
    putText(out, xm::trackerName, "Korvel Tools        ", xm::trackerNameLength);
    putWord(out, xm::version, module.version);
    putLong(out, xm::headerSize, headerSize);
    putWord(out, xm::songLength, static_cast<unsigned>(songLength));
    putWord(out, xm::restartPosition, static_cast<unsigned>(module.restartPosition));
    putWord(out, xm::channelCount, static_cast<unsigned>(module.channels));
    putWord(out, xm::patternCount,
            static_cast<unsigned>(module.patternCount.value_or(static_cast<int>(module.patterns.size()))));
    putWord(out, xm::instrumentCount, static_cast<unsigned>(module.instruments.size()));
    putWord(out, xm::flags, xm::linearFrequencies);
    putWord(out, xm::defaultTempo, static_cast<unsigned>(module.defaultTempo));
    putWord(out, xm::defaultBpm, static_cast<unsigned>(module.defaultBpm));
    Bytes orders(orderSlots, 0);
    std::copy_n(module.orders.begin(), std::min(orderSlots, module.orders.size()), orders.begin());
    out.insert(out.end(), orders.begin(), orders.end());
    // The header size counts from its own field, not from the start of the module. Resizing to
    // that point pads the header, or cuts it where the module gives a smaller size, so that the
    // next block starts where the size says.
    out.resize(xm::headerSize + headerSize, 0);

    const ModuleFormat format = formatOfVersion(module.version);
    if (format.instrumentsFirst)
        for (const XmInstrument& instrument : module.instruments) appendInstrumentHeaders(out, instrument);
    for (const XmPattern& pattern : module.patterns) {
        const Bytes data = patternData(pattern, module.channels);
        const auto fields = static_cast<std::uint32_t>(patternHeaderFieldsOf(format));
        const std::uint32_t headerLength = pattern.headerLength.value_or(fields);
        const std::size_t at = out.size();
        // Room is made for the fields even if the stated length is shorter; a longer one leaves
        // zeros between the fields and the pattern's data.
        out.resize(at + std::max(headerLength, fields), 0);
        putLong(out, at + xm::patternHeaderLength, headerLength);
        out[at + xm::patternPackingType] = pattern.packingType;
        // The byte form holds one less than the count, so 256 rows fit as 255.
        if (format.byteRowCount)
            out[at + xm::byteRowCountLessOne] = static_cast<std::uint8_t>(pattern.rows - 1);
        else
            putWord(out, at + xm::patternRowCount, static_cast<unsigned>(pattern.rows));
        putWord(out, at + static_cast<std::size_t>(patternDataSizeOf(format)), static_cast<unsigned>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    for (const XmInstrument& instrument : module.instruments) {
        // With instrumentsFirst the headers are already written, and only the sample data follows
        // here, in the same instrument order.
        if (!format.instrumentsFirst) appendInstrumentHeaders(out, instrument);
        appendSampleData(out, instrument);
    }
    return out;
}

// "C-4" gives 12 * 4 + 0 + 1 = 49 and "B-7" gives 96. Any name not spelt exactly as in
// semitoneNames with an octave from 0 to 7 gives 0, which in a cell is no note.
std::uint8_t noteNumber(const std::string& name) {
    if (name.size() != 3 || name[2] < '0' || name[2] > '7') return 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (name.compare(0, 2, semitoneNames[semitone]) == 0) return static_cast<std::uint8_t>(12 * (name[2] - '0') + semitone + 1);
    return 0;
}
