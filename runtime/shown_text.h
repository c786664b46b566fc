// Text from outside (a file name, a piece of input) as a message shows it:
// control characters, which could break the line or move the cursor, as
// "?", and at most limit characters, then "…".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string shownText(std::string_view text, std::size_t limit = std::string_view::npos);
