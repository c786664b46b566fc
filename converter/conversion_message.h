// A message of the conversion: what xm2korvel prints, and where in the
// module it points, for callers that show it in their own words.
#pragma once

#include <functional>
#include <string>

enum class MessageKind { Warning, Error };

struct ConversionMessage {
    MessageKind kind;
    std::string line;  // exactly as xm2korvel prints it, "Warning: ...\n" or "Error: ...\n"
    std::string what;  // the line's statement alone, lower case: "note out of range"
    // The place it names, -1 where it names none; the channel counts from
    // 0, as the converter counts it.
    int position = -1;
    int pattern = -1;
    int row = -1;
    int channel = -1;
};

using MessageSink = std::function<void(const ConversionMessage&)>;

// The line as its own words: without "Error: " or "Warning: " before it
// and the line end after it, as another program quotes it.
inline std::string statementOf(const ConversionMessage& message) {
    const std::string& line = message.line;
    const std::size_t start = line.rfind("Error: ", 0) == 0 ? 7 : line.rfind("Warning: ", 0) == 0 ? 9 : 0;
    const std::size_t end = !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
    return line.substr(start, end - start);
}
