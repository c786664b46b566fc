// xm2korvel, built once per edition: the build names the edition's profile
// in KORVEL_EDITION_PROFILE.
#include <cstdio>

#include "converter_driver.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    const int status = runConverter(argc, argv, KORVEL_EDITION_PROFILE, systemRunContext(stdout));
    std::fflush(stdout);
    return status;
}
