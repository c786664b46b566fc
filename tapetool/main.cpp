#include <cstdio>

#include "standard_streams.h"
#include "tape_tool.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    const int status = runTapeTool(argc, argv, systemRunContext(stdout));
    std::fflush(stdout);
    return status;
}
