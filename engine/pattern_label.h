// The label of a pattern in the song data, as xm2korvel writes it: ".p",
// then the pattern's number in lower-case hex, two digits at least and no
// zero before a third (".p0c", ".p1ff"). The writer, the reader and the
// song read from a module all take it from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view patternLabelPrefix = ".p";
constexpr int patternLabelDigits = 2;      // at least
constexpr int patternLabelMostDigits = 4;  // a module has at most 65,536 patterns

inline std::string patternLabel(std::uint16_t number) {
    static const char hex[] = "0123456789abcdef";
    std::string label(patternLabelPrefix);
    int digits = patternLabelDigits;
    while (digits < patternLabelMostDigits && (number >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) label += hex[(number >> (4 * d)) & 0x0F];
    return label;
}

// The number a label written so stands for; -1 for any other label.
inline long patternNumberOf(std::string_view label) {
    const std::size_t prefix = patternLabelPrefix.size();
    if (label.size() < prefix + patternLabelDigits || label.size() > prefix + patternLabelMostDigits ||
        label.substr(0, prefix) != patternLabelPrefix)
        return -1;
    if (label.size() > prefix + patternLabelDigits && label[prefix] == '0') return -1;
    long number = 0;
    for (const char c : label.substr(prefix)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return -1;
        number = number * 16 + digit;
    }
    return number;
}
