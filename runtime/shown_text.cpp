#include "shown_text.h"

std::string shownText(std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    std::string shown(cut ? text.substr(0, limit) : text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return cut ? shown + "…" : shown;
}
