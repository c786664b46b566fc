// The start of every program: descriptors 0, 1 and 2 are made sure to be
// open (on the null device where one is closed), so that no file the run
// opens can take their place; and SIGPIPE is ignored, so that a console
// nobody reads stops nothing: the exit status alone says whether the
// output was written.
#pragma once

void prepareStandardStreams();
