// The real tools that users run beside ours: pasmo assembles song sources,
// tzxlist reads tape images. Where one is missing, tests that need it skip,
// unless KORVEL_REQUIRE_TOOLS is set (as ./quickstart test and CI set it),
// where they fail.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The tool's full path, or empty when it is not on PATH.
std::string findTool(const std::string& name);

bool toolsRequired();

#define REQUIRE_TOOL(var, name)                                                                     \
    const std::string var = findTool(name);                                                         \
    if (var.empty()) {                                                                              \
        if (toolsRequired()) FAIL() << name << " is not installed (./quickstart test installs it)"; \
        GTEST_SKIP() << name << " is not installed; install it to run this test";                   \
    }
