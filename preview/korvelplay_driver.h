// One whole run of korvelplay: read a song source or an XM module, print
// the report, draw the piano roll and render the audio. The report goes to
// standard output, errors to standard error as "korvelplay: error: ...".
// Gives the exit status: 0, 1 for an error, 2 for a bad command line.
#pragma once

int runKorvelplay(int argc, char** argv);
