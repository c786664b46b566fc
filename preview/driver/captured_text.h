// What writes onto a stream give, kept in memory: for the texts korvelplay
// prints that the page shows, and the song source the page offers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs write onto a stream in memory and gives what it wrote; empty when
// no such stream could be made.
template <typename Write>
std::string captured(Write&& write) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return {};
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}
