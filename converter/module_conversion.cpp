/*
 * Joins the module checks to the song decoder. One path checks first and decodes the whole song
 * into memory; the other, for a module already checked, alternates between decoding a pattern and
 * writing it out.
 */
#include "module_conversion.h"

#include "song_source_text.h"

CheckError convertModule(ModuleSource& source, const char* path, const EditionProfile& profile,
                         ConvertedSong& converted, const MessageSink& messages, const CheckedModule& checked) {
    const ModuleCheck check = checkModule(source, path);
    if (check.error) return check.error;
    // An empty function tests false, so a caller may leave it out.
    if (checked) checked(imageOf(source), check.layout);
    convertCheckedModule(imageOf(source), check.layout, profile, converted, messages);
    return {};
}

void convertCheckedModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile,
                          ConvertedSong& converted, const MessageSink& messages) {
    const NoteValueTable notes = buildNoteValueTable();
    decodeSong({image, layout, notes, profile, messages}, converted);
}

void writeCheckedModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile,
                        std::FILE* songSource, const MessageSink& messages) {
    const NoteValueTable notes = buildNoteValueTable();
    const SongContext context{image, layout, notes, profile, messages};
    ConvertedSong converted;
    SongDecoding decoding = startSong(context, converted);
    writeSongSourceHead(songSource, converted.song);
    // The decoder and p advance together: each successful call makes pattern p ready to write, and
    // false ends the song.
    for (std::size_t p = 0; decodeNextPattern(context, decoding, converted); ++p) {
        writePatternSource(songSource, converted.song, p);
        // Swapping with an empty vector frees the rows' memory, where clear would keep it. The
        // pattern's own entry stays, so later indexes still hold.
        std::vector<SongRow>().swap(converted.song.patterns[p].rows);
    }
}
