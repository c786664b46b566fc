// korvelplay: hear, see and check a Korvel song before it is assembled.
#include <cstdio>
#include <new>

#include "korvelplay_driver.h"
#include "korvelplay_messages.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // The standard library's allocations are the one thing here that
    // throws; the run's temporary files go at exit.
    try {
        return runKorvelplay(argc, argv, systemRunContext(stdout), stderr);
    } catch (const std::bad_alloc&) {
        return korvelplayFail(stderr, 1, "%s", korvelplayMessage::outOfMemory);
    }
}
