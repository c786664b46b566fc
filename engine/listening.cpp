/*
 * Cuts a comma-separated list into parts and gathers their bits, so "1,3,drums" gives 0x105.
 */
#include "listening.h"

bool parsePartList(const std::string& text, unsigned& parts) {
    parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty part, as in "1,,3" or after a trailing comma, matches neither form and fails
        // the whole list.
        if (part == "drums")
            parts |= drumsBit;
        else if (part.size() == 1 && part[0] >= '1' && part[0] <= '8')
            parts |= 1u << (part[0] - '1');
        else
            return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}
