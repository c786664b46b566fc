/*
 * Tells a module from a song source by the first bytes, then turns either into a song and the text
 * of its report. Those bytes are gone from the stream by then, so each branch hands them on to its
 * reader. Failures come back as a status and a message, and nothing is printed here.
 */
#include "opened_song.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "captured_text.h"
#include "korvelplay_messages.h"
#include "module_report.h"
#include "module_song.h"
#include "shown_text.h"
#include "song_report.h"
#include "song_source_parser.h"

namespace {

OpenedSong refused(int status, std::string error) {
    OpenedSong opened;
    opened.status = status;
    opened.error = std::move(error);
    return opened;
}

}  // namespace

OpenedSong openSong(std::FILE* in, const std::string& name, const EditionProfile* asked, std::FILE* songSource) {
    // The first bytes tell a module from a song source.
    std::uint8_t head[xm::idTextLength];
    errno = 0;
    // A file shorter than head is no error: got says how many bytes count, and the signature test
    // sees only those.
    const std::size_t got = std::fread(head, 1, sizeof head, in);
    if (std::ferror(in))
        return refused(1, formattedMessage(korvelplayMessage::cantRead, name.c_str(), std::strerror(errno != 0 ? errno : EIO)));
    OpenedSong opened;
    opened.module = hasModuleSignature({head, got});
    if (!opened.module) {
        ParsedSong parsed =
            readSongSource(in, name, asked, std::string_view(reinterpret_cast<const char*>(head), got));
        if (!parsed.error.empty()) return refused(1, parsed.error);
        opened.song = std::move(parsed.song);
        opened.report = captured([&](std::FILE* out) { printSongReport(out, opened.song); });
        return opened;
    }
    // Asked only once the signature has matched, since a song source can be read without a named
    // edition.
    if (asked == nullptr) return refused(2, formattedMessage(korvelplayMessage::moduleNeedsEdition, name.c_str()));
    // Room for the whole file at once, as xm2korvel reads it.
    ModuleSource source = moduleSourceOf(in);
    // The bytes already read go in first, as a pipe could not be rewound to read them again.
    source.bytes.assign(head, head + got);
    ModuleSong converted = songFromModule(source, name.c_str(), *asked, songSource);
    if (!converted.converted) {
        OpenedSong checked = refused(1, formattedMessage(korvelplayMessage::moduleRefused, name.c_str(),
                                                         shownText(checkErrorStatement(converted.error), 200).c_str()));
        if (converted.checked) checked.report = captured([&](std::FILE* out) { printModuleReport(out, converted); });
        return checked;
    }
    // The song leaves converted before the report is printed, so printModuleReport must not rely
    // on converted.song.
    opened.song = std::move(converted.song);
    opened.report = captured([&](std::FILE* out) {
        printSongReport(out, opened.song);
        printModuleReport(out, converted);
    });
    return opened;
}
