// korvelarrange: makes a module ready for one edition of xm2korvel.
#include <cstdio>
#include <new>

#include "arranger_driver.h"
#include "arranger_messages.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // The standard library's allocations are the one thing here that
    // throws; the run's temporary file goes at exit.
    try {
        return runArranger(argc, argv, systemRunContext(stdout), stderr);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvelarrange: error: %s\n", arrangerMessage::outOfMemory);
        return 1;
    }
}
