// A FILE* that collects what is written to it, for code that prints.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

struct ConsoleCapture {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);

    ConsoleCapture() = default;
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    ~ConsoleCapture() {
        if (stream != nullptr) std::fclose(stream);
        std::free(data);
    }

    std::string text() {
        std::fflush(stream);
        return std::string(data, size);
    }
};
