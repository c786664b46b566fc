// Runs a program as a separate process, as a user at a prompt would, and
// collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;  // false when the program could not be run at all
    int status = -1;       // exit status as a shell sees it (0..255); -1 if it died on a signal or never ran
    int signal = 0;        // the signal it died of, or 0
    std::string out;
    std::string err;
};

// Runs program with args in folder workDir. When pipeInput is given, the
// child's standard input is a pipe fed with it; otherwise /dev/null.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir = ".", const std::string* pipeInput = nullptr);
