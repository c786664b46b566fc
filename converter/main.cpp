// xm2korvel, built once per edition: the build names the edition's profile
// in KORVEL_EDITION_PROFILE.
#include <cstdio>

#include "converter_driver.h"
#include "converter_messages.h"
#include "internal_error.h"
#include "run_context.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // Everything goes to standard output, an internal error too.
    const int status = guardedRun(
        stdout, "xm2korvel", [&] { return runConverter(argc, argv, KORVEL_EDITION_PROFILE, systemRunContext(stdout)); },
        [] {
            std::fputs(converterMessage::outOfMemory, stdout);
            return -1;
        });
    // Messages standard output could not take fail the run; there is nowhere
    // else to say so.
    return consoleWritten(stdout) ? status : -1;
}
