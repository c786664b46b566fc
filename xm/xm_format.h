// The XM module format: where each field the converter and the arranger
// read, and the module writer writes, lies and how much room it takes,
// in the versions they know. Offsets of the module header count from the
// file's first byte; those of a pattern, instrument or sample header from
// that header's first byte. Multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xm {

// The module header.
constexpr char idText[] = "Extended Module: ";
constexpr std::size_t idTextLength = 17;
constexpr std::uint64_t moduleName = idTextLength;  // 0x11
constexpr std::size_t moduleNameLength = 20;
constexpr std::uint64_t nameEnd = 0x25;  // a byte of endOfName
constexpr std::uint8_t endOfName = 0x1A;
constexpr std::uint64_t trackerName = 0x26;
constexpr std::size_t trackerNameLength = 20;
constexpr std::uint64_t version = 0x3A;     // 16 bits: 0x0104 for 1.04
constexpr std::uint64_t headerSize = 0x3C;  // 32 bits, counted from its own offset
constexpr std::uint64_t songLength = 0x40;
constexpr std::uint64_t restartPosition = 0x42;
constexpr std::uint64_t channelCount = 0x44;
constexpr std::uint64_t patternCount = 0x46;
constexpr std::uint64_t instrumentCount = 0x48;
constexpr std::uint64_t flags = 0x4A;
constexpr std::uint16_t linearFrequencies = 0x0001;  // of flags; else the Amiga's periods
constexpr std::uint64_t defaultTempo = 0x4C;
constexpr std::uint64_t defaultBpm = 0x4E;
constexpr std::uint64_t orderTable = 0x50;  // one byte per order position
constexpr int orderTableSize = 256;
// The header size trackers write, the whole order table included; a
// compact header holds the fields before the order table and only the
// song's positions.
constexpr std::uint32_t headerFieldsSize = orderTable - headerSize;
constexpr std::uint32_t fullHeaderSize = headerFieldsSize + orderTableSize;

// The versions. Up to 1.03 the instrument headers, each with its sample
// headers but not their data, come between the module header and the
// patterns, and all the sample data after the patterns. In 1.02 a pattern
// header keeps its row count less one in a byte, so its fields take 8
// bytes.
constexpr std::uint16_t currentVersion = 0x0104;
constexpr std::uint16_t lastInstrumentsFirst = 0x0103;
constexpr std::uint16_t lastByteRowCount = 0x0102;

// A pattern header.
constexpr std::uint64_t patternHeaderLength = 0;  // 32 bits: where the packed data starts
constexpr std::uint64_t patternPackingType = 4;   // 0 in every tracker; never read
constexpr std::uint64_t patternRowCount = 5;
constexpr std::uint64_t patternDataSize = 7;
constexpr std::uint64_t patternHeaderFields = 9;  // the bytes those fields take
constexpr std::uint64_t byteRowCountLessOne = 5;  // in version 1.02
constexpr std::uint64_t byteRowCountDataSize = 6;
constexpr std::uint64_t byteRowCountHeaderFields = 8;
constexpr int mostPatternRows = 256;

// An instrument header. One without samples ends after its sample count;
// one with samples goes on to the sample header size, the note-to-sample
// map, the envelopes, vibrato and fade-out, and its sample headers follow.
constexpr std::uint64_t instrumentHeaderLength = 0;  // 32 bits, counted from its first byte
constexpr std::uint64_t instrumentName = 4;
constexpr std::size_t instrumentNameLength = 22;
constexpr std::uint64_t instrumentSampleCount = 27;
constexpr std::uint32_t sampleFreeInstrumentHeaderSize = 29;
constexpr std::uint64_t instrumentFieldsRead = sampleFreeInstrumentHeaderSize;  // what every header holds
constexpr std::uint64_t instrumentSampleHeaderSize = 29;  // 32 bits
constexpr std::uint64_t noteSampleMap = 33;               // a byte per note: the sample it plays
constexpr std::size_t noteSampleMapLength = 96;
constexpr std::uint64_t volumeEnvelope = 129;  // points of a tick and a volume, each 16 bits
constexpr std::uint64_t envelopePointSize = 4;
constexpr std::uint64_t envelopePointVolume = 2;  // in a point, after its tick
constexpr std::size_t mostEnvelopePoints = 12;
constexpr std::uint64_t volumePoints = 225;
constexpr std::uint64_t volumeType = 233;
constexpr std::uint8_t envelopeOn = 0x01, envelopeSustain = 0x02, envelopeLoop = 0x04;
constexpr std::uint64_t volumeFadeOut = 239;     // 16 bits
constexpr std::uint64_t volumeFadeOutEnd = 241;  // the bytes a header needs for its envelope to count
constexpr std::uint32_t fullInstrumentHeaderSize = 263;

// A sample header, and its sample's data.
constexpr std::uint64_t sampleLength = 0;  // 32 bits, in bytes, as are the loop's
constexpr std::uint64_t sampleLoopStart = 4;
constexpr std::uint64_t sampleLoopLength = 8;
constexpr std::uint64_t sampleVolume = 12;
constexpr std::uint64_t sampleFineTune = 13;
constexpr std::uint64_t sampleType = 14;
constexpr std::uint64_t samplePanning = 15;
constexpr std::uint64_t sampleRelativeNote = 16;
constexpr std::uint64_t samplePacking = 17;
constexpr std::uint64_t sampleName = 18;
constexpr std::size_t sampleNameLength = 22;
constexpr std::uint32_t sampleHeaderSize = 40;
constexpr std::uint8_t loopBits = 0x03;  // of the type
constexpr std::uint8_t forwardLoop = 0x01;
constexpr std::uint8_t pingPongLoop = 0x02;
constexpr std::uint8_t sixteenBits = 0x10;
constexpr std::uint8_t mostVolume = 64;
constexpr std::uint8_t centrePanning = 128;
// ModPlug's packed 8-bit data: a table of 16 deltas, then a nibble a frame.
constexpr std::uint8_t packedMark = 0xAD;  // in the packing byte
constexpr std::uint64_t packedTable = 16;

// A cell's first byte: with cellPacked clear it is the note of a five-byte
// cell; with it set, the other bits say which fields follow.
constexpr std::uint8_t cellPacked = 0x80;
constexpr std::uint8_t cellHasNote = 0x01;
constexpr std::uint8_t cellHasInstrument = 0x02;
constexpr std::uint8_t cellHasVolume = 0x04;
constexpr std::uint8_t cellHasEffectType = 0x08;
constexpr std::uint8_t cellHasEffectParam = 0x10;
constexpr std::uint64_t unpackedCellLength = 5;  // note, instrument, volume, effect type, parameter
constexpr std::uint64_t longestCell = 6;         // a flag byte and all five fields

constexpr std::uint8_t highestNote = 96;  // B-7; notes run from 1, C-0
constexpr std::uint8_t keyOff = 97;

// The effects the conversion reads: E5x fine-tunes a note by x - 8; Fxx
// sets the speed (ticks per row) below 32 and the BPM from 32 on.
constexpr std::uint8_t extendedCommand = 0x0E;
constexpr std::uint8_t fineTune = 0x5;  // the high nibble of an extended command's parameter
constexpr std::uint8_t setSpeedOrBpm = 0x0F;
constexpr std::uint8_t firstBpm = 32;

}  // namespace xm

// How a module's version lays it out.
struct ModuleFormat {
    bool instrumentsFirst;  // the instrument headers come before the patterns
    bool byteRowCount;      // 8-byte pattern headers, the row count less one in a byte
};

constexpr ModuleFormat formatOfVersion(std::uint16_t version) {
    return {version <= xm::lastInstrumentsFirst, version <= xm::lastByteRowCount};
}

// The bytes of a pattern header's fields in that format, and where its
// data size lies.
constexpr std::uint64_t patternHeaderFieldsOf(const ModuleFormat& format) {
    return format.byteRowCount ? xm::byteRowCountHeaderFields : xm::patternHeaderFields;
}

constexpr std::uint64_t patternDataSizeOf(const ModuleFormat& format) {
    return format.byteRowCount ? xm::byteRowCountDataSize : xm::patternDataSize;
}
