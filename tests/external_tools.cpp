/*
 * Looks tools up in PATH order and reads the switch that makes a missing one fail.
 */
#include "external_tools.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool toolsRequired() {
    const char* value = std::getenv("KORVEL_REQUIRE_TOOLS");
    // Unset, empty and exactly "0" mean no; anything else, even "false", means yes.
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}
