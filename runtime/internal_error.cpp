/*
 * Builds the internal error line and prints it, flushed at once so that it is out before the
 * status returns.
 */
#include "internal_error.h"

std::string internalErrorLine(const char* program, const char* what) {
    return std::string(program) + ": internal error: " + what + " (please report it)";
}

int reportInternalError(std::FILE* out, const char* program, const char* what) {
    std::fprintf(out, "%s\n", internalErrorLine(program, what).c_str());
    std::fflush(out);
    return internalErrorStatus;
}
