#include "tape_job.h"

#include <cstring>

#include "option_table.h"

std::int32_t parseStartValue(const char* text) {
    const char* at = text;
    while (*at != '\0' && std::strchr(" \t\n\v\f\r", *at) != nullptr) ++at;
    bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    const std::int64_t bound = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        magnitude = magnitude * 10 + (*at - '0');
        if (magnitude > bound) magnitude = bound;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

TapeJob pickTapeJob(const option::Option slots[], const option::Parser& parse) {
    const int options = parse.optionCount;
    const int files = parse.nonOptionCount;
    TapeJob job{true, ImageKind::Headerless, nullptr, nullptr, nullptr, std::nullopt};

    if (options == 0 && files == 2) {
        job.kind = ImageKind::Headerless;
    } else if (options == 1 && slots[RAW].present() && files == 2) {
        job.kind = ImageKind::Raw;
    } else if (options == 1 && slots[BASIC].present() && (files == 3 || files == 4)) {
        job.kind = ImageKind::Basic;
    } else if (options == 1 && slots[CODE].present() && files == 4) {
        job.kind = ImageKind::Code;
    } else {
        job.valid = false;
        return job;
    }
    job.inputPath = parse.nonOption(0);
    job.outputPath = parse.nonOption(1);
    if (files >= 3) job.tapeName = parse.nonOption(2);
    if (files == 4) job.start = parseStartValue(parse.nonOption(3));
    return job;
}
