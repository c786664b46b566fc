/*
 * Turns a CheckError into text in two forms, the full line and the bare statement. Both pick the
 * format by the error's kind and hand it to one printing helper, which measures the text first and
 * then fills a string of that size. An error of kind None has an empty format and so gives an
 * empty string in both.
 */
#include "check_error.h"

#include <cstdio>
#include <cstring>

#include "converter_messages.h"

namespace {

// Only its length is used: the statement is cut by position, without comparing the text.
constexpr const char* linePrefix = "Error: ";

const char* formatOf(CheckKind kind) {
    switch (kind) {
        case CheckKind::None: break;
        case CheckKind::CantRead: return converterMessage::cantRead;
        case CheckKind::NotXm: return converterMessage::notXm;
        case CheckKind::Truncated: return converterMessage::truncated;
        case CheckKind::NoOrder: return converterMessage::noOrder;
        case CheckKind::FewChannels: return converterMessage::fewChannels;
        case CheckKind::LongOrder: return converterMessage::longOrder;
        case CheckKind::DamagedHeader: return converterMessage::damagedHeader;
        case CheckKind::TruncatedPattern: return converterMessage::truncatedPattern;
        case CheckKind::DamagedPattern: return converterMessage::damagedPattern;
    }
    return "";
}

// The error's values printed through format, which takes the path or the
// pattern as the kind's message does, or nothing.
std::string printed(const std::string& format, const CheckError& error) {
    const bool named = error.kind == CheckKind::CantRead;
    const char* const path = error.path.c_str();
    const unsigned pattern = static_cast<unsigned>(error.pattern);
    // With no buffer, snprintf only gives the length the text will need, so a path of any length
    // fits.
    const int size = named ? std::snprintf(nullptr, 0, format.c_str(), path)
                           : std::snprintf(nullptr, 0, format.c_str(), pattern);
    if (size <= 0) return "";
    // One byte more than the text, for the terminating zero snprintf writes; the resize below
    // drops it again.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    if (named) std::snprintf(&text[0], text.size(), format.c_str(), path);
    else std::snprintf(&text[0], text.size(), format.c_str(), pattern);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

}  // namespace

std::string checkErrorLine(const CheckError& error) { return printed(formatOf(error.kind), error); }

std::string checkErrorStatement(const CheckError& error) {
    // Every check's format is "Error: " and the statement's format, then
    // the line end.
    const std::string format = formatOf(error.kind);
    const std::size_t prefix = std::strlen(linePrefix);
    if (format.size() <= prefix) return "";
    // The 1 is the line end. "Error: Module is truncated\n" has 27 characters, so 27 - 7 - 1 = 19
    // are kept: "Module is truncated".
    return printed(format.substr(prefix, format.size() - prefix - 1), error);
}
