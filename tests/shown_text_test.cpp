// Outside text as messages show it: control characters as "?", and at
// most so many characters, a UTF-8 sequence counting as one.
#include "shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ShowsControlCharactersAsQuestionMarksAndCutsLongText) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"1\n2\x1b[2J\x7f\t", std::string::npos, "1?2?[2J??"},
        {std::string(40, 'x'), 40, std::string(40, 'x')},
        {std::string(41, 'x'), 40, std::string(40, 'x') + ellipsis},
        {"ab" + e + euro + "c", 4, "ab" + e + euro + ellipsis},
        {std::string(200, '\xB1'), 40, std::string(40, '\xB1') + ellipsis},
        {"a\xC2\x9B" "2Jb\x9B" "2J", std::string::npos, "a?2Jb?2J"},  // CSI, in UTF-8 and as a bare byte
        {"\xF0\x9F\x8E\xB5\xB5x", 2, "\xF0\x9F\x8E\xB5\xB5" + ellipsis},
        {"", 0, ""},
        {"a", 0, ellipsis},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.text, c.limit), c.shown) << c.text;
}

}  // namespace
