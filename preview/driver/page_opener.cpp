/*
 * Finds the web page that belongs to the running program and has xdg-open show it. The program's
 * own path decides between the build tree's page and the installed one, and the page must exist as
 * a regular file before a process is started. The call waits for xdg-open to end, as its exit
 * status is the only sign of success.
 */
#include "page_opener.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "korvelplay_messages.h"
#include "shown_text.h"

extern char** environ;

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The program's own path, its links followed.
std::string programPath() {
    std::vector<char> path(4096);
    // readlink adds no ending null, so the string is made from the length it gives.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : "";
}

}  // namespace

std::string pageFor(const std::string& program) {
    const std::string folder = folderOf(program);
    const std::string build = KORVEL_BUILD_DIR;
    // The slash keeps a neighbour from matching: with the build folder "/b", "/b/bin" is inside it
    // and "/b2/bin" is not.
    if (folder.compare(0, build.size() + 1, build + "/") == 0) return KORVEL_BUILT_PAGE;
    return std::filesystem::path(folder + "/" + KORVEL_PAGE_FROM_PROGRAM).lexically_normal().string();
}

int openPage(std::FILE* console, std::FILE* errors) {
    const std::string page = pageFor(programPath());
    const std::string shown = shownText(page, 200);
    if (!isFile(page)) return korvelplayFail(errors, 1, korvelplayMessage::noPage, shown.c_str());
    const std::string url = "file://" + page;
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ);
    int status = 0;
    // waitpid runs only if the spawn worked, as there is no child otherwise. posix_spawnp returns
    // its error number, so spawned is worded below rather than errno.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string why = spawned != 0 ? std::strerror(spawned) : "xdg-open failed";
        return korvelplayFail(errors, 1, korvelplayMessage::cantOpenPage, why.c_str(), shown.c_str());
    }
    std::fprintf(console, "the page: %s\n", shown.c_str());
    return 0;
}
