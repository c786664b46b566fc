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
    // Messages standard output could not take fail the run; there is nowhere
    // else to say so, as everything goes to standard output.
    return consoleWritten(stdout) ? status : 1;
}
