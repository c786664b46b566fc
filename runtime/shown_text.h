// Text from outside the program (a command-line value, a piece of an input
// file) as a message shows it: control characters, which could break the
// line or move the cursor, as "?", and at most limit characters of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes below 0x20 and 0x7F become '?', and so do the C1 controls, in
// UTF-8 (C2 80 to C2 9F) or as bare bytes 0x80 to 0x9F. A text of more than limit
// characters is cut after limit of them and ends in "…"; the default shows
// it whole. A UTF-8 sequence counts as one character, any other byte
// (a stray continuation byte too) as one, so that at most 4 * limit bytes
// of the text are shown.
std::string shownText(std::string_view text, std::size_t limit = std::string_view::npos);
