// Whether two outputs would land in one file, so that a program with
// several outputs can refuse such a pair before it writes anything.
#pragma once

// True when a and b name one file once their symbolic links are followed:
// for two files that exist, the same file (device and inode); for two
// names that do not exist yet, the same normalised path ("./a" and "a",
// or a link and the missing file it points to). A file that exists and a
// name that does not are never one.
bool sameOutputFile(const char* a, const char* b);
