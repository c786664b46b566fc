/*
 * Turns the arguments into flags by OptionIndex, a count of occurrences and a pointer to the
 * remaining arguments. An option without a row sets the UNKNOWN flag and still counts, so the scan
 * refuses nothing itself and its caller must judge the result.
 */
#include "option_parser.h"

#include <cstring>

namespace {

OptionIndex longOption(const char* name, std::size_t length) {
    for (const OptionRow& row : optionTable)
        if (std::strlen(row.name) == length && std::strncmp(row.name, name, length) == 0) return row.index;
    return UNKNOWN;
}

OptionIndex shortOption(char letter) {
    for (const OptionRow& row : optionTable)
        if (row.letter == letter) return row.index;
    return UNKNOWN;
}

}  // namespace

OptionScan scanOptions(int argc, const char* const* argv) {
    OptionScan scan;
    if (argc <= 0 || argv == nullptr) return scan;
    int i = 0;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const char* text = argv[i];
        if (text[0] != '-' || text[1] == '\0') break;
        if (std::strcmp(text, "--") == 0) {
            ++i;
            break;
        }
        if (text[1] == '-') {
            const char* name = text + 2;
            // "--raw=5" is looked up as "raw", by its length of 3.
            scan.present[longOption(name, std::strcspn(name, "="))] = true;
            ++scan.occurrences;
            continue;
        }
        // "-rb" sets RAW and BASIC and counts as two occurrences.
        for (const char* letter = text + 1; *letter != '\0'; ++letter) {
            scan.present[shortOption(*letter)] = true;
            ++scan.occurrences;
        }
    }
    // Points into argv, which must outlive the scan.
    scan.nonOptions = argv + i;
    while (i + scan.nonOptionCount < argc && scan.nonOptions[scan.nonOptionCount] != nullptr) ++scan.nonOptionCount;
    return scan;
}
