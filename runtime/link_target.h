// The file a path finally names once its symbolic links are followed.
#pragma once

#include <string>

// Follows path link by link while it names a symbolic link (a relative
// target counts from the link's folder) and gives the last name in
// target; a name that does not exist ends the chain. False, with errno
// set, when the chain cannot be followed: ELOOP for a loop or for more
// than 40 links. On Windows the path is its own target.
bool linkTarget(const char* path, std::string& target);
