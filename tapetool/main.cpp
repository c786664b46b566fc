// cassforge: wraps a binary into a TAP tape image.
#include <cstdio>

#include "internal_error.h"
#include "run_context.h"
#include "standard_streams.h"
#include "tape_tool.h"
#include "tape_tool_messages.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // Everything goes to standard output, an internal error too.
    const int status = guardedRun(
        stdout, "cassforge", [&] { return runTapeTool(argc, argv, systemRunContext(stdout)); },
        [] {
            std::fprintf(stdout, "  error: %s\n", tapeToolMessage::outOfMemory);
            return 1;
        });
    // Messages standard output could not take fail the run; there is nowhere
    // else to say so.
    return consoleWritten(stdout) ? status : 1;
}
