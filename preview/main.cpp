// korvelplay: hear, see and check a Korvel song before it is assembled.
#include <cstdio>

#include "internal_error.h"
#include "korvelplay_driver.h"
#include "korvelplay_messages.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    // The run's temporary files go at exit, whatever ends it.
    return guardedRun(
        stderr, "korvelplay", [&] { return runKorvelplay(argc, argv, systemRunContext(stdout), stderr); },
        [] { return korvelplayFail(stderr, 1, "%s", korvelplayMessage::outOfMemory); });
}
