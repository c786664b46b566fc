#include <cstdio>
#include <new>

#include "run_context.h"
#include "standard_streams.h"
#include "tape_tool.h"
#include "tape_tool_messages.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    int status = 1;
    // The standard library's allocations are the one thing here that throws.
    try {
        status = runTapeTool(argc, argv, systemRunContext(stdout));
    } catch (const std::bad_alloc&) {
        std::fprintf(stdout, "  error: %s\n", tapeToolMessage::outOfMemory);
    }
    if (!consoleWritten(stdout)) {
        std::fprintf(stderr, "  error: %s\n", tapeToolMessage::cantWriteMessages);
        return 1;
    }
    return status;
}
