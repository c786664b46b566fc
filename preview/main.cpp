// korvelplay: hear, see and check a Korvel song before it is assembled.
#include "korvelplay_driver.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    return runKorvelplay(argc, argv);
}
