#include "shown_text.h"

std::string shownText(std::string_view text, std::size_t limit) {
    std::string shown;
    shown.reserve(text.size() < 256 ? text.size() : 256);
    std::size_t characters = 0;
    int continuing = 0;  // continuation bytes the character's first byte announced and not yet seen
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // The C1 controls, U+0080 to U+009F (a terminal takes U+009B for
        // an escape sequence), written in UTF-8 or as bare bytes.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c1 || (byte >= 0x80 && byte <= 0x9F && continuing == 0)) {
            if (characters++ == limit) {
                shown += "\xE2\x80\xA6";
                return shown;
            }
            shown += '?';
            i += c1;
            continue;
        }
        if ((byte & 0xC0) == 0x80 && continuing > 0) {
            --continuing;
        } else {
            // A character starts: a UTF-8 sequence, or any other byte alone.
            if (characters++ == limit) {
                shown += "\xE2\x80\xA6";  // …
                return shown;
            }
            continuing = byte >= 0xF0 && byte <= 0xF7 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xC0 && byte <= 0xDF ? 1 : 0;
        }
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}
