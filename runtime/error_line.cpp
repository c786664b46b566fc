/*
 * Prints an error line piece by piece, and words errno, which must still be the failure's own.
 */
#include "error_line.h"

#include <cerrno>
#include <cstring>

void printErrorLine(std::FILE* out, const char* prefix, const char* format, va_list values) {
    std::fputs(prefix, out);
    std::vfprintf(out, format, values);
    std::fputs("\n", out);
}

const char* failureReason(int fallback) { return std::strerror(errno != 0 ? errno : fallback); }
