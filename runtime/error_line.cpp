#include "error_line.h"

void printErrorLine(std::FILE* out, const char* prefix, const char* format, va_list values) {
    std::fputs(prefix, out);
    std::vfprintf(out, format, values);
    std::fputs("\n", out);
}
