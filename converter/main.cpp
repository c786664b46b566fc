// xm2korvel, built once per edition: the build names the edition's profile
// in KORVEL_EDITION_PROFILE.
#include <cstdio>
#include <new>

#include "converter_driver.h"
#include "converter_messages.h"
#include "run_context.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    int status = -1;
    // The standard library's allocations are the one thing here that throws.
    try {
        status = runConverter(argc, argv, KORVEL_EDITION_PROFILE, systemRunContext(stdout));
    } catch (const std::bad_alloc&) {
        std::fputs(converterMessage::outOfMemory, stdout);
    }
    // Messages standard output could not take fail the run; there is nowhere
    // else to say so, as everything goes to standard output.
    return consoleWritten(stdout) ? status : -1;
}
