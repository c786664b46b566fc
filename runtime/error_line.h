// One error line as korvelplay and korvelarrange print it: the program's
// prefix, the message formatted with its values, the line end.
#pragma once

#include <cstdarg>
#include <cstdio>

void printErrorLine(std::FILE* out, const char* prefix, const char* format, va_list values);

// The system's reason for the last failure, or fallback's where it gave none.
const char* failureReason(int fallback);
