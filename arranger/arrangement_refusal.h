// What stops an arrangement: its kind and the values its message shows,
// formatted once, where it is printed.
#pragma once

#include <string>

#include "check_error.h"

enum class RefusalKind { None, ModuleCheck, ManyChannels, NoSuchInstrument, NoSuchChannel, LongOrder, MaxBytesUnmet, EndlessLoops };

struct ArrangeRefusal {
    RefusalKind kind = RefusalKind::None;
    long values[3] = {0, 0, 0};
    const char* option = nullptr;  // NoSuchInstrument's: "--tone" or "--drum"
    CheckError check;              // ModuleCheck's: the check the module fails
    explicit operator bool() const { return kind != RefusalKind::None; }
};

inline ArrangeRefusal refusalOf(RefusalKind kind, long a, long b, long c = 0, const char* option = nullptr) {
    ArrangeRefusal refusal;
    refusal.kind = kind;
    refusal.values[0] = a, refusal.values[1] = b, refusal.values[2] = c;
    refusal.option = option;
    return refusal;
}

// The refusal's text, to follow "NAME: ".
std::string refusalText(const ArrangeRefusal& refusal);
