// korvelplay --watch: the song's file watched through inotify. The folder
// is watched rather than the file, so that a tracker that saves by writing
// a new file and renaming it over the old is seen as well as one that
// rewrites it in place; a change counts once the file is closed after
// writing or renamed into place.
#pragma once

#include <string>

struct FileWatch {
    int fd = -1;      // the inotify instance, -1 when none could be made
    std::string name; // the file's name in its folder
};

// Starts watching path; fd stays -1 when the system refuses.
FileWatch startFileWatch(const std::string& path);

// Waits up to milliseconds (-1: for ever) for the file to change; true
// when it has. The events that follow at once are taken with it.
bool fileChanged(FileWatch& watch, int milliseconds);

void stopFileWatch(FileWatch& watch);
