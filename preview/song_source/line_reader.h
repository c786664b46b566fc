// Reads a text stream a line at a time, holding only the line's code
// (what stands before its ";" comment, a ";" in a quoted literal being
// code), and that only up to a bound: a comment of any length is read
// through without being held, code longer than the bound ends the
// reading. Bytes that no text holds end it too, in code; a comment may
// hold any byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t longestCode = 65536;

struct LineReader {
    std::FILE* in = nullptr;
    std::string_view alreadyRead;  // bytes the caller took from in before, read first
    std::uint64_t lineNumber = 0;  // of the line last given, counted from 1
    int readError = 0;             // errno of the read that failed
    std::vector<char> block;       // the bytes read and not yet given
    std::size_t at = 0;
    std::size_t end = 0;
    std::size_t binaryAt = 0;  // the block's first byte that no text holds, or end
    bool started = false;
    bool endOfStream = false;
    std::string held;  // code that runs past the block
    // Where the line's code stands so far, for a line read in pieces.
    char openQuote = 0;      // the quote of the literal open, or 0
    bool escaped = false;    // a "\\" in a double-quoted literal came last
    bool afterWord = false;  // a word character came last, so a quote opens no literal
};

enum class LineOutcome {
    Line,        // code holds the line's code, valid until the next call
    End,         // no line is left
    TooLong,     // the line's code runs past longestCode; code holds its start
    Binary,      // the line's code holds a byte that no text holds (NUL or another control character)
    ReadFailed,  // readError says why
};

// A control character that no text holds: all below 0x20 but tab, line
// feed, vertical tab, form feed and carriage return.
bool isBinaryByte(unsigned char byte);

// The next line. A UTF-8 byte order mark before the first is skipped.
// When the first block read holds binary bytes in code, the line of the
// first is reported at once, before any line is given.
LineOutcome nextLine(LineReader& reader, std::string_view& code);
