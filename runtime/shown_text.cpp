#include "shown_text.h"

std::string shownText(std::string_view text, std::size_t limit) {
    std::string shown;
    shown.reserve(text.size() < 256 ? text.size() : 256);
    std::size_t characters = 0;
    int continuing = 0;  // continuation bytes the character's first byte announced and not yet seen
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
