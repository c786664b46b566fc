// korvelplay: hear, see and check a Korvel song before it is assembled.
#include <cstdio>

#include "korvelplay_driver.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    const int status = runKorvelplay(argc, argv, systemRunContext(stdout), stderr);
    std::fflush(stdout);
    return status;
}
