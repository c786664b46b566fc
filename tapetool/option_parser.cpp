#include "option_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace option {

namespace {

bool isTableEnd(const Descriptor& row) { return row.shortopt == nullptr && row.longopt == nullptr; }

bool isEmptyText(const char* text) { return text != nullptr && text[0] == '\0'; }

// The row that records every option no other row knows.
const Descriptor* catchAllRow(const Descriptor usage[]) {
    for (const Descriptor* row = usage; !isTableEnd(*row); ++row)
        if (isEmptyText(row->shortopt) && isEmptyText(row->longopt)) return row;
    return nullptr;
}

const Descriptor* findLongRow(const Descriptor usage[], const char* name, std::size_t length) {
    for (const Descriptor* row = usage; !isTableEnd(*row); ++row)
        if (row->longopt != nullptr && std::strlen(row->longopt) == length &&
            std::strncmp(row->longopt, name, length) == 0)
            return row;
    return catchAllRow(usage);
}

const Descriptor* findShortRow(const Descriptor usage[], char letter) {
    for (const Descriptor* row = usage; !isTableEnd(*row); ++row)
        if (row->shortopt != nullptr && std::strchr(row->shortopt, letter) != nullptr) return row;
    return catchAllRow(usage);
}

struct ScanEnd {
    int firstNonOption;  // index in argv of the first non-option argument
    bool refused;        // an occurrence was refused; the scan stopped there
};

// Walks the options ahead of the first non-option argument and hands each
// occurrence to store(), which returns false to refuse it.
template <typename Store>
ScanEnd scanArguments(const Descriptor usage[], int argc, const char** argv, Store store) {
    if (argc <= 0 || argv == nullptr) return {0, false};
    int i = 0;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const char* text = argv[i];
        if (text[0] != '-' || text[1] == '\0') break;
        if (std::strcmp(text, "--") == 0) return {i + 1, false};

        if (text[1] == '-') {
            const char* name = text + 2;
            const char* equals = std::strchr(name, '=');
            std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
            Option occurrence;
            occurrence.desc = findLongRow(usage, name, length);
            occurrence.name = text;
            occurrence.nameLength = static_cast<int>(length + 2);
            occurrence.arg = equals != nullptr ? equals + 1 : nullptr;
            if (!store(occurrence)) return {i, true};
            continue;
        }

        for (const char* letter = text + 1; *letter != '\0'; ++letter) {
            Option occurrence;
            occurrence.desc = findShortRow(usage, *letter);
            occurrence.name = letter;
            occurrence.nameLength = 1;
            if (!store(occurrence)) return {i, true};
        }
    }
    return {i, false};
}

// Runs the row's argument check; an option without a row is refused.
bool checkOccurrence(Option& occurrence) {
    if (occurrence.desc == nullptr) return false;
    if (occurrence.desc->checkArg != nullptr) occurrence.desc->checkArg(occurrence, false);
    occurrence.arg = nullptr;  // every check says ARG_NONE
    return true;
}

}  // namespace

int Option::count() const {
    int n = 0;
    for (const Option* o = this; o != nullptr && o->present(); o = o->next) ++n;
    return n;
}

ArgStatus Arg::None(const Option&, bool) { return ARG_NONE; }

Stats::Stats(const Descriptor usage[], int argc, const char** argv) {
    unsigned highest = 0;
    for (const Descriptor* row = usage; !isTableEnd(*row); ++row)
        if (row->index > highest) highest = row->index;
    optionSlots = highest + 2;

    unsigned occurrences = 0;
    scanArguments(usage, argc, argv, [&occurrences](Option& occurrence) {
        if (occurrences >= static_cast<unsigned>(INT_MAX) || !checkOccurrence(occurrence)) return false;
        ++occurrences;
        return true;
    });
    occurrenceSlots = occurrences + 1;
}

Parser::Parser(const Descriptor usage[], int argc, const char** argv, Option slots[], Option occurrences[]) {
    ScanEnd end = scanArguments(usage, argc, argv, [&](Option& occurrence) {
        if (optionCount >= INT_MAX || !checkOccurrence(occurrence)) return false;
        Option& stored = occurrences[optionCount];
        stored = occurrence;
        Option& slot = slots[occurrence.desc->index];
        if (!slot.present()) {
            slot = stored;
        } else {
            (slot.last != nullptr ? slot.last : &slot)->next = &stored;
            slot.last = &stored;
        }
        ++optionCount;
        return true;
    });
    failed = end.refused;
    if (argc > 0 && argv != nullptr) {
        nonOptions = argv + end.firstNonOption;
        while (end.firstNonOption + nonOptionCount < argc && nonOptions[nonOptionCount] != nullptr) ++nonOptionCount;
    }
}

namespace {

struct HelpLine {
    std::string column1;
    std::string column2;
    bool tabbed;
};

void emitLine(PrintUsageImplementation::IStringWriter& write, std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    write(line.data(), static_cast<int>(line.size()));
}

// Prints text broken into pieces of at most room characters, at the last
// space that fits (dropped), or hard where no space fits. The first piece
// follows prefix; later ones are indented by indent spaces.
void emitWrapped(PrintUsageImplementation::IStringWriter& write, std::string prefix, std::string text, int indent,
                 int room) {
    std::size_t limit = room > 0 ? static_cast<std::size_t>(room) : 1;
    while (text.size() > limit) {
        std::size_t cut = text.rfind(' ', limit);
        std::size_t rest = cut;
        if (cut == std::string::npos || cut == 0) {
            cut = limit;
            rest = limit;
        } else {
            rest = cut + 1;
        }
        emitLine(write, prefix + text.substr(0, cut));
        text.erase(0, rest);
        prefix.assign(static_cast<std::size_t>(indent), ' ');
    }
    emitLine(write, prefix + text);
}

// Every help line of the table, in table order.
std::vector<HelpLine> helpLines(const Descriptor usage[]) {
    std::vector<HelpLine> lines;
    for (const Descriptor* row = usage; !isTableEnd(*row); ++row) {
        if (row->help == nullptr) continue;
        const char* start = row->help;
        for (;;) {
            const char* end = std::strchr(start, '\n');
            std::string text = end != nullptr ? std::string(start, end) : std::string(start);
            std::size_t tab = text.find('\t');
            if (tab == std::string::npos)
                lines.push_back({text, "", false});
            else
                lines.push_back({text.substr(0, tab), text.substr(tab + 1), true});
            if (end == nullptr) break;
            start = end + 1;
        }
    }
    return lines;
}

}  // namespace

void printUsage(PrintUsageImplementation::IStringWriter& write, const Descriptor usage[], int width,
                int lastColumnMinPercent, int lastColumnOwnLinePercent) {
    std::vector<HelpLine> lines = helpLines(usage);
    int column1Width = 0;
    int widestColumn2 = 0;
    for (const HelpLine& line : lines) {
        if (!line.tabbed) continue;
        column1Width = std::max(column1Width, static_cast<int>(line.column1.size()));
        widestColumn2 = std::max(widestColumn2, static_cast<int>(line.column2.size()));
    }
    int room = width - column1Width;
    bool column2OnOwnLines = room < width * lastColumnMinPercent / 100 && widestColumn2 > room;
    int ownLineWidth = width * lastColumnOwnLinePercent / 100;
    int ownLineIndent = width - ownLineWidth;

    for (const HelpLine& line : lines) {
        if (!line.tabbed) {
            emitWrapped(write, "", line.column1, 0, width);
        } else if (column2OnOwnLines) {
            emitLine(write, line.column1);
            emitWrapped(write, std::string(static_cast<std::size_t>(ownLineIndent), ' '), line.column2,
                        ownLineIndent, ownLineWidth);
        } else {
            std::string prefix = line.column1;
            prefix.resize(static_cast<std::size_t>(column1Width), ' ');
            emitWrapped(write, prefix, line.column2, column1Width, room);
        }
    }
}

}  // namespace option
