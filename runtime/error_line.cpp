/*
 * Formats printf-style messages, either straight onto a stream or into a string, and words errno.
 */
#include "error_line.h"

#include <cerrno>
#include <cstring>

void printErrorLine(std::FILE* out, const char* prefix, const char* format, va_list values) {
    std::fputs(prefix, out);
    std::vfprintf(out, format, values);
    std::fputs("\n", out);
}

std::string formattedMessage(const char* format, ...) {
    va_list values;
    va_start(values, format);
    va_list again;
    va_copy(again, values);
    // This measuring pass uses up values, so the second pass reads the copy; a failed measurement
    // gives an empty text.
    const int length = std::vsnprintf(nullptr, 0, format, values);
    va_end(values);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

const char* failureReason(int fallback) { return std::strerror(errno != 0 ? errno : fallback); }
