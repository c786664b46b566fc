// Whether two outputs would land in one file, so that a program with
// several outputs can refuse such a pair before it writes anything.
#pragma once

#include <string>

// What tells the file path finally names apart from every other once its
// symbolic links are followed: for a file that exists, the file itself
// (device and inode); for a name that does not exist yet, its normalised
// path. Equal keys name one file; a sorted list or a set of keys finds a
// pair among many names in one pass.
std::string outputFileKey(const char* path);

// True when a and b name one file once their symbolic links are followed:
// for two files that exist, the same file (device and inode); for two
// names that do not exist yet, the same normalised path ("./a" and "a",
// or a link and the missing file it points to). A file that exists and a
// name that does not are never one.
bool sameOutputFile(const char* a, const char* b);
