// xm2korvel, built once per edition: the build names the edition's profile
// in KORVEL_EDITION_PROFILE.
#include <cstdio>

#include "converter_driver.h"

int main(int argc, char** argv) {
    int status = runConverter(argc, argv, KORVEL_EDITION_PROFILE, stdout);
    std::fflush(stdout);
    return status;
}
