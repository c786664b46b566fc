#include "line_reader.h"

#include <cerrno>
#include <cstring>

#include "pasmo_tokens.h"

namespace {

constexpr std::size_t blockSize = 65536;

constexpr std::uint64_t binaryBytes = ~((1ull << '\t') | (1ull << '\n') | (1ull << '\v') | (1ull << '\f') |
                                        (1ull << '\r')) & 0xFFFFFFFFull;

// Eight bytes at a time: a lane's high bit is set in the mask when the
// byte is below 0x20 and not one of tab to carriage return (9 to 13).
std::uint64_t binaryLanes(std::uint64_t word) {
    constexpr std::uint64_t lanes = 0x0101010101010101ull;
    const std::uint64_t low = word & (0x7F * lanes);
    const std::uint64_t from20 = low + 0x60 * lanes;  // high bit: the byte's low 7 bits are 0x20 or more
    const std::uint64_t from9 = low + 0x77 * lanes;
    const std::uint64_t from14 = low + 0x72 * lanes;
    return ~(from20 | word) & (~from9 | from14) & (0x80 * lanes);
}

std::size_t firstBinaryByte(const char* bytes, std::size_t from, std::size_t to) {
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (binaryLanes(word) != 0) break;
    }
    for (; i < to; ++i)
        if (isBinaryByte(static_cast<unsigned char>(bytes[i]))) return i;
    return to;
}

// The length of the code in a piece of a line, up to its comment's ";"
// (the piece's length when it has none), going on from where the
// reader's scan of the line stands.
std::size_t codeEnd(LineReader& reader, const char* bytes, std::size_t length) {
    std::size_t i = 0;
    if (reader.openQuote == 0) {
        // The common line holds no quote before its comment.
        const auto* semicolon = static_cast<const char*>(std::memchr(bytes, ';', length));
        const std::size_t limit = semicolon != nullptr ? static_cast<std::size_t>(semicolon - bytes) : length;
        if (std::memchr(bytes, '\'', limit) == nullptr && std::memchr(bytes, '"', limit) == nullptr) {
            if (limit > 0) reader.afterWord = isWordCharacter(bytes[limit - 1]);
            return limit;
        }
    }
    for (; i < length; ++i) {
        const char c = bytes[i];
        if (reader.openQuote != 0) {
            if (reader.escaped)
                reader.escaped = false;
            else if (c == '\\' && reader.openQuote == '"')
                reader.escaped = true;
            else if (c == reader.openQuote)
                reader.openQuote = 0;  // and a quote just after it opens one again, as '' stands for a quote
            continue;
        }
        if (c == ';') return i;
        if ((c == '\'' || c == '"') && !reader.afterWord) {
            reader.openQuote = c;
            continue;
        }
        reader.afterWord = isWordCharacter(c);
    }
    return length;
}

void startLine(LineReader& reader) {
    reader.openQuote = 0;
    reader.escaped = reader.afterWord = false;
}

// Reads the next block; false at the end of the stream or on a failed
// read, which readError then tells.
bool refill(LineReader& reader) {
    reader.at = reader.end = reader.binaryAt = 0;
    if (reader.endOfStream) return false;
    if (reader.block.empty()) reader.block.resize(blockSize);
    std::size_t got = reader.alreadyRead.size() < blockSize ? reader.alreadyRead.size() : blockSize;
    if (got > 0) std::memcpy(reader.block.data(), reader.alreadyRead.data(), got);
    reader.alreadyRead.remove_prefix(got);
    if (got < blockSize) {
        errno = 0;
        const std::size_t wanted = blockSize - got;
        const std::size_t read = std::fread(reader.block.data() + got, 1, wanted, reader.in);
        got += read;
        if (read < wanted) {
            reader.endOfStream = true;
            if (std::ferror(reader.in)) {
                reader.readError = errno != 0 ? errno : EIO;
                return false;
            }
        }
    }
    reader.end = got;
    reader.binaryAt = firstBinaryByte(reader.block.data(), 0, got);
    return got > 0;
}

LineOutcome endOfData(const LineReader& reader) {
    return reader.readError != 0 ? LineOutcome::ReadFailed : LineOutcome::End;
}

// The first block: its byte order mark skipped, and the line of its first
// binary byte in code, if it holds one, taken as the reading's outcome.
bool startReading(LineReader& reader, LineOutcome& outcome) {
    reader.started = true;
    if (!refill(reader)) {
        outcome = endOfData(reader);
        return false;
    }
    const char* bytes = reader.block.data();
    if (reader.end >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) reader.at = 3;
    std::size_t lineStart = reader.at;
    std::uint64_t line = 1;
    for (std::size_t binary = reader.binaryAt; binary < reader.end;) {
        for (const void* newline; (newline = std::memchr(bytes + lineStart, '\n', binary - lineStart)) != nullptr;) {
            lineStart = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes) + 1;
            ++line;
        }
        const auto* newline = static_cast<const char*>(std::memchr(bytes + binary, '\n', reader.end - binary));
        const std::size_t lineEnd = newline != nullptr ? static_cast<std::size_t>(newline - bytes) : reader.end;
        startLine(reader);
        if (binary < lineStart + codeEnd(reader, bytes + lineStart, lineEnd - lineStart)) {
            reader.lineNumber = line;
            outcome = LineOutcome::Binary;
            return false;
        }
        binary = firstBinaryByte(bytes, lineEnd, reader.end);  // past the comment
    }
    return true;
}

// Past a comment that ends before stop: the first binary byte from there.
void passComment(LineReader& reader, std::size_t stop) {
    if (reader.binaryAt < stop) reader.binaryAt = firstBinaryByte(reader.block.data(), stop, reader.end);
}

// Reads through a comment from reader.at to the end of its line.
LineOutcome skipComment(LineReader& reader) {
    for (;;) {
        const char* begin = reader.block.data() + reader.at;
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', reader.end - reader.at));
        const std::size_t stop = newline != nullptr ? static_cast<std::size_t>(newline - reader.block.data()) : reader.end;
        passComment(reader, stop);
        if (newline != nullptr) {
            reader.at = stop + 1;
            return LineOutcome::Line;
        }
        if (!refill(reader)) return reader.readError != 0 ? LineOutcome::ReadFailed : LineOutcome::Line;
    }
}

}  // namespace

bool isBinaryByte(unsigned char byte) { return byte < 0x20 && ((binaryBytes >> byte) & 1) != 0; }

LineOutcome nextLine(LineReader& reader, std::string_view& code) {
    LineOutcome outcome = LineOutcome::Line;
    if (!reader.started && !startReading(reader, outcome)) return outcome;
    if (reader.at == reader.end && !refill(reader)) return endOfData(reader);
    ++reader.lineNumber;
    reader.held.clear();
    startLine(reader);
    for (;;) {
        const char* bytes = reader.block.data();
        const char* begin = bytes + reader.at;
        const std::size_t left = reader.end - reader.at;
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - begin) : left;
        const std::size_t codeLength = codeEnd(reader, begin, length);
        const bool comment = codeLength < length;
        if (reader.binaryAt < reader.at + codeLength) return LineOutcome::Binary;
        if (reader.held.size() + codeLength > longestCode) {
            reader.held.append(begin, longestCode - reader.held.size());
            code = reader.held;
            return LineOutcome::TooLong;
        }
        // The common line: whole in the block, given where it stands.
        if (reader.held.empty() && newline != nullptr) {
            code = std::string_view(begin, codeLength);
            reader.at += codeLength;
            if (comment) return skipComment(reader);
            reader.at += 1;
            return LineOutcome::Line;
        }
        reader.held.append(begin, codeLength);
        reader.at += codeLength;
        code = reader.held;
        if (comment) return skipComment(reader);
        if (newline != nullptr) {
            reader.at += 1;
            return LineOutcome::Line;
        }
        if (!refill(reader)) return endOfData(reader) == LineOutcome::End ? LineOutcome::Line : LineOutcome::ReadFailed;
    }
}
