// The net under every program's run: an escaping exception is one line and
// status 70, running out of memory is the program's own message, and a
// run that returns keeps its status.
#include "internal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// What guardedRun printed and gave for run.
template <typename Run>
std::pair<std::string, int> guarded(Run&& run) {
    std::FILE* out = std::tmpfile();
    const int status = guardedRun(out, "korvelarrange", run, [] { return 1; });
    std::rewind(out);
    char text[256] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    return {std::string(text, got), status};
}

TEST(InternalError, AnEscapingExceptionIsOneLineAndStatus70) {
    const auto escaped = guarded([]() -> int { throw std::out_of_range("map::at"); });
    EXPECT_EQ(escaped.first, "korvelarrange: internal error: map::at (please report it)\n");
    EXPECT_EQ(escaped.second, 70);
    const auto unknown = guarded([]() -> int { throw 3; });
    EXPECT_EQ(unknown.first, "korvelarrange: internal error: an exception of unknown type (please report it)\n");
    EXPECT_EQ(unknown.second, 70);
    const auto memory = guarded([]() -> int { throw std::bad_alloc(); });
    EXPECT_EQ(memory.first, "");
    EXPECT_EQ(memory.second, 1);
    const auto plain = guarded([] { return 2; });
    EXPECT_EQ(plain.first, "");
    EXPECT_EQ(plain.second, 2);
}

}  // namespace
