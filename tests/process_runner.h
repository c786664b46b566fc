// Runs a program as a separate process, as a user at a prompt would, and
// collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status as a shell sees it (0..255); -1 if it died on a signal
    std::string out;
    std::string err;
};

// Runs program with args in folder workDir. When pipeInput is given, the
// child's standard input is a pipe fed with it; otherwise /dev/null.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir = ".", const std::string* pipeInput = nullptr);
