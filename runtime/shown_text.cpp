#include "shown_text.h"

std::string shownText(std::string_view text, std::size_t limit) {
    std::string shown;
    shown.reserve(text.size() < 256 ? text.size() : 256);
    std::size_t characters = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte that is not a UTF-8 continuation byte starts a character.
        if ((byte & 0xC0) != 0x80 && characters++ == limit) {
            shown += "\xE2\x80\xA6";  // …
            return shown;
        }
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}
