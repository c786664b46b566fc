// The errors korvelarrange prints after "korvelarrange: error: ", as
// printf formats: the one place each is written, and the list the guide's
// table of its messages is checked against.
#pragma once

namespace arrangerMessage {
constexpr const char* badCommandLine = "%s (korvelarrange --help shows the options)";
constexpr const char* cantRead = "cannot read %s: %s";
constexpr const char* tooLarge = "%s is larger than 64 MiB, more than a module holds";
constexpr const char* moduleRefused = "%s: %s";
constexpr const char* outputIsInput = "%s is the module itself: name another file to write";
constexpr const char* cantCreate = "cannot create %s: %s";
constexpr const char* cantWrite = "cannot write %s: %s";
constexpr const char* cantShowReport = "cannot write the report to standard output: %s";
constexpr const char* outOfMemory = "out of memory";
// What stops an arrangement, after the module's name and ": ".
constexpr const char* manyChannels = "the module has %ld channels, and a tracker saves at most %ld";
constexpr const char* noSuchInstrument = "%s %ld: the module has %ld instruments";
constexpr const char* noSuchChannel = "--channels %ld: the module has %ld channels";
constexpr const char* maxBytesUnmet =
    "--max-bytes %ld cannot be met: with every repeat of a pattern dropped, the song data takes %ld bytes, %ld over it";
constexpr const char* longOrder = "the song plays %ld patterns in turn, more than the %ld positions of an order list";
}  // namespace arrangerMessage

constexpr const char* const arrangerMessages[] = {
    arrangerMessage::badCommandLine, arrangerMessage::cantRead,       arrangerMessage::tooLarge,
    arrangerMessage::moduleRefused,  arrangerMessage::outputIsInput,  arrangerMessage::cantCreate,
    arrangerMessage::cantWrite,      arrangerMessage::cantShowReport, arrangerMessage::outOfMemory,
};

// The arrangement's refusals, each printed as "NAME: " and the text.
constexpr const char* const arrangementRefusals[] = {
    arrangerMessage::manyChannels,
    arrangerMessage::noSuchInstrument,
    arrangerMessage::noSuchChannel,
    arrangerMessage::longOrder,
    arrangerMessage::maxBytesUnmet,
};
