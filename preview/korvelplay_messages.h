// The errors korvelplay's driver prints after "korvelplay: error: ", as
// printf formats: the one place each is written, and the list the guide's
// table of korvelplay's messages is checked against. The song source
// reader's own errors ("NAME:LINE: ...") are its own.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "error_line.h"

// Prints "korvelplay: error: ", the message that format and values give,
// and the line's end: the one place korvelplay's errors are printed.
inline void printKorvelplayError(std::FILE* errors, const char* format, va_list values) {
    printErrorLine(errors, "korvelplay: error: ", format, values);
}

// The same with the values given; gives status, the run's exit status.
inline int korvelplayFail(std::FILE* errors, int status, const char* format, ...) __attribute__((format(printf, 3, 4)));
inline int korvelplayFail(std::FILE* errors, int status, const char* format, ...) {
    va_list values;
    va_start(values, format);
    printKorvelplayError(errors, format, values);
    va_end(values);
    return status;
}

namespace korvelplayMessage {
constexpr const char* badCommandLine = "%s (korvelplay --help shows the options)";
constexpr const char* cantRead = "cannot read %s: %s";
constexpr const char* moduleNeedsEdition = "%s is an XM module: give --edition a or b to convert it";
constexpr const char* moduleRefused = "%s: %s";
constexpr const char* outputIsTheSong = "%s is the song itself: name another file to write";
constexpr const char* outputsOneFile = "%s and %s both name %s: name two files";
constexpr const char* cantCreate = "cannot create %s: %s";
constexpr const char* cantWrite = "cannot write %s: %s";
constexpr const char* cantShowReport = "cannot write the report to standard output: %s";
constexpr const char* outOfMemory = "out of memory";
constexpr const char* noPage =
    "the web page is not installed: %s is missing (the package installs it; cmake --workflow --preset web builds it)";
constexpr const char* cantOpenPage = "cannot open a web browser (%s): open %s in one";
constexpr const char* cantPlace = "cannot put the outputs in place: %s";
constexpr const char* tapeRefused = "cannot make the tape %s: %s";
constexpr const char* noSuchPosition = "--from %s: the song has %s";
constexpr const char* cantPlay = "cannot play through the sound server: %s";
constexpr const char* cantWatch = "cannot watch %s for changes: %s";
constexpr const char* rollTooLong =
    "the piano roll would take more than %s, and at most %s can be written together: draw part of it with --from";
constexpr const char* rollPagesOnStream =
    "the piano roll takes %s, and standard output takes one: name a file for --roll, or draw part of it with --from";
}  // namespace korvelplayMessage

// Why a tape cannot be made, after "cannot make the tape NAME: ": the
// song as pasmo would refuse it, or a layout that does not fit in memory.
namespace tapeRefusal {
constexpr const char* lowOrigin = "the origin %d is below %d: the player runs from uncontended memory";
constexpr const char* missingPattern =
    "order position %02zx names %s, a pattern the song does not define: pasmo would refuse to assemble it";
constexpr const char* wideTempoWord = "pattern %s has the tempo word #%04x, which passes 65535: pasmo would refuse to assemble it";
constexpr const char* playerPastMemory = "the player does not fit below 65536 from origin %d: %s";
constexpr const char* songPastMemory =
    "the player and the song data do not fit below 65536 from origin %d: %s, nor does the song data below it from %d: %s";
constexpr const char* noMemory = "cannot hold the tape in memory";
}  // namespace tapeRefusal

constexpr const char* const tapeRefusals[] = {
    tapeRefusal::lowOrigin,        tapeRefusal::missingPattern, tapeRefusal::wideTempoWord,
    tapeRefusal::playerPastMemory, tapeRefusal::songPastMemory, tapeRefusal::noMemory,
};

constexpr const char* const korvelplayMessages[] = {
    korvelplayMessage::badCommandLine,  korvelplayMessage::cantRead,        korvelplayMessage::moduleNeedsEdition,
    korvelplayMessage::moduleRefused,   korvelplayMessage::outputIsTheSong, korvelplayMessage::outputsOneFile,
    korvelplayMessage::cantCreate,      korvelplayMessage::cantWrite,       korvelplayMessage::cantPlace,
    korvelplayMessage::cantShowReport,  korvelplayMessage::outOfMemory,     korvelplayMessage::noPage,
    korvelplayMessage::cantOpenPage,
    korvelplayMessage::tapeRefused,     korvelplayMessage::noSuchPosition,
    korvelplayMessage::cantPlay,        korvelplayMessage::cantWatch,       korvelplayMessage::rollTooLong,
    korvelplayMessage::rollPagesOnStream,
};
