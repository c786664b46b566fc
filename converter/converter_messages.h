// Every message xm2korvel prints, as the printf formats it prints them
// with: the one place each is written, and the list the guide's table of
// messages is checked against.
#pragma once

namespace converterMessage {
// The drivers pass these strings to fprintf as the format itself, so the number, order and types
// of the conversions must match the arguments at each call. The "Error: " or "Warning: " prefix
// and the final line end matter too: statementOf strips exactly those.
constexpr const char* cantOpen = "Error: Can't open file %s\n";
constexpr const char* cantRead = "Error: Can't read file %s\n";
constexpr const char* notXm = "Error: Not XM module\n";
constexpr const char* truncated = "Error: Module is truncated\n";
constexpr const char* noOrder = "Error: Module should have at least one order position\n";
constexpr const char* fewChannels = "Error: Module should have at least eight channels\n";
// 256 positions number 00 to ff, so a valid position fits the two hex digits of the formats below.
constexpr const char* longOrder = "Error: Module should have at most 256 order positions\n";
constexpr const char* damagedHeader = "Error: Module header is damaged\n";
constexpr const char* truncatedPattern = "Error: Pattern %2.2x is truncated\n";
constexpr const char* damagedPattern = "Error: Pattern %2.2x header is damaged\n";
// Takes the whole path, though only the part after the last separator is measured: "songs/a" fails
// with a length of 1.
constexpr const char* shortName = "Error: File name %s is too short\n";
constexpr const char* cantCreate = "Error: Can't create file %s\n";
// Takes the output's name, not the argument: for "tune.xm" it prints "tune.asm".
constexpr const char* outputIsModule = "Error: File %s is the module itself\n";
constexpr const char* cantWrite = "Error: Can't write file %s\n";
constexpr const char* outOfMemory = "Error: Out of memory\n";
constexpr const char* restartOutOfRange = "Warning: Restart position %2.2x is out of range, the song loops to position 00\n";
constexpr const char* missingPattern = "Warning: Order position %2.2x names missing pattern %2.2x\n";
// Pattern and row print in hex but the channel in decimal: row 26 shows as 1a, channel 10 as 10.
constexpr const char* tempoOutOfRange = "Warning: Tempo or BPM is out of range (ptn:%2.2x row:%2.2x chn:%i)\n";
constexpr const char* noteOutOfRange = "Warning: Note out of range (ptn:%2.2x row:%2.2x chn:%i)\n";
}  // namespace converterMessage

// Holds the same pointers as the names above; a format added there compiles without an entry here,
// so add both together.
constexpr const char* const converterMessages[] = {
    converterMessage::cantOpen,          converterMessage::cantRead,          converterMessage::notXm,
    converterMessage::truncated,         converterMessage::noOrder,           converterMessage::fewChannels,
    converterMessage::longOrder,         converterMessage::damagedHeader,     converterMessage::truncatedPattern,
    converterMessage::damagedPattern,    converterMessage::shortName,         converterMessage::cantCreate,
    converterMessage::outputIsModule,    converterMessage::cantWrite,         converterMessage::outOfMemory,
    converterMessage::restartOutOfRange, converterMessage::missingPattern,    converterMessage::tempoOutOfRange,
    converterMessage::noteOutOfRange,
};
