// korvelarrange: makes a module ready for one edition of xm2korvel.
#include <cstdio>

#include "arranger_driver.h"
#include "arranger_messages.h"
#include "internal_error.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // The run's temporary file goes at exit, whatever ends it.
    return guardedRun(
        stderr, "korvelarrange", [&] { return runArranger(argc, argv, systemRunContext(stdout), stderr); },
        [] {
            std::fprintf(stderr, "korvelarrange: error: %s\n", arrangerMessage::outOfMemory);
            return 1;
        });
}
