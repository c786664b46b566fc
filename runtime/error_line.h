// One error line as korvelplay and korvelarrange print it: the program's
// prefix, the message formatted with its values, the line end.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

void printErrorLine(std::FILE* out, const char* prefix, const char* format, va_list values);

// The message format and its values give, as text, for a message carried
// to where it is printed.
std::string formattedMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's reason for the last failure, or fallback's where it gave none.
const char* failureReason(int fallback);
