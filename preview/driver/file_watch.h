// korvelplay --watch: the song's file watched through inotify. Folders are
// watched rather than the file, so that a tracker that saves by writing a
// new file and renaming it over the old is seen as well as one that
// rewrites it in place; a change counts once the file is closed after
// writing or renamed into place. Where the song is a link, the folder of
// the file it leads to is watched too. Each folder's own folder is watched
// for it, so that a folder removed or renamed and made again is watched
// again, and the song in it, when it is there by then, counts as changed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One name in one watched folder.
struct WatchedName {
    std::string folder;
    std::string name;
    int watch = -1;    // inotify's number for the folder, -1 while it is missing
    bool file = false; // the song or its link's target; else a folder on the way
};

struct FileWatch {
    int fd = -1;       // the inotify instance, -1 when none could be made
    std::string path;  // the song
    std::vector<WatchedName> names;
};

// Starts watching path; fd stays -1, with errno set, when the system
// refuses or the song's folder cannot be watched.
FileWatch startFileWatch(const std::string& path);

// Waits up to milliseconds (-1: for ever) for the file to change; true
// when it has. The events that follow at once are taken with it.
bool fileChanged(FileWatch& watch, int milliseconds);

void stopFileWatch(FileWatch& watch);

// Opens the file at path for reading again, without waiting: null, with
// errno set, when it cannot, and with errno 0 when it is not a regular
// file (a FIFO moved over the song would hold the program until something
// wrote to it, a device might never end).
std::FILE* openSavedFile(const std::string& path);
