// A message of the conversion: what xm2korvel prints, and where in the
// module it points, for callers that show it in their own words. The
// conversion's messages are warnings; a module that fails its checks gives
// a CheckError (check_error.h) instead.
#pragma once

#include <functional>
#include <string>

enum class MessageKind { Warning };

struct ConversionMessage {
    MessageKind kind;
    std::string line;  // exactly as xm2korvel prints it, "Warning: ...\n"
    std::string what;  // the line's statement alone, lower case: "note out of range"
    // The place it names, -1 where it names none; the channel counts from
    // 0, as the converter counts it.
    int position = -1;
    int pattern = -1;
    int row = -1;
    int channel = -1;
};

using MessageSink = std::function<void(const ConversionMessage&)>;
