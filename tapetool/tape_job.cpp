/*
 * Decides from the scanned options and the number of file arguments which kind of image is wanted,
 * and reads start values. pickTapeJob only sorts the arguments into their places; startText stays
 * text until parseStartValue is called with the limit that suits the kind.
 */
#include "tape_job.h"

#include <cctype>

namespace {

// A digit's value in bases up to 16, or 16 for anything that is none.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : 16;
}

}  // namespace

std::optional<std::int32_t> parseStartValue(const char* text, std::int32_t limit) {
    int base = 10;
    if (text[0] == '$' || text[0] == '#') {
        base = 16;
        text += 1;
    } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Refuses an empty text and a prefix without digits, such as "0x" or "$".
    if (*text == '\0') return std::nullopt;
    std::int64_t value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        const int digit = digitValue(*at);
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checking after each digit keeps value small enough for the next multiplication, however
        // long the text. With limit 9999, "10000" passes 1000 and is refused at 10000.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

TapeJob pickTapeJob(const OptionScan& scan) {
    // Counts occurrences, not distinct options, so "-r -r" fits no form.
    const long options = scan.occurrences;
    const int files = scan.nonOptionCount;
    TapeJob job{true, ImageKind::Headerless, nullptr, nullptr, nullptr, nullptr};

    if (options == 0 && files == 2) {
        job.kind = ImageKind::Headerless;
    } else if (options == 1 && scan.present[RAW] && files == 2) {
        job.kind = ImageKind::Raw;
    } else if (options == 1 && scan.present[BASIC] && (files == 3 || files == 4)) {
        job.kind = ImageKind::Basic;
    } else if (options == 1 && scan.present[CODE] && files == 4) {
        job.kind = ImageKind::Code;
    } else {
        job.valid = false;
        return job;
    }
    job.inputPath = scan.nonOptions[0];
    job.outputPath = scan.nonOptions[1];
    if (files >= 3) job.tapeName = scan.nonOptions[2];
    if (files == 4) job.startText = scan.nonOptions[3];
    return job;
}
