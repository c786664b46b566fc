// Why a module fails its checks: which check, and the values its message
// names. Its text is made from the message catalogue where it is shown:
// xm2korvel prints the line, the other programs quote the statement.
#pragma once

#include <string>

enum class CheckKind {
    None,
    CantRead,
    NotXm,
    Truncated,
    NoOrder,
    FewChannels,
    LongOrder,
    DamagedHeader,
    TruncatedPattern,
    DamagedPattern,
};

struct CheckError {
    CheckKind kind = CheckKind::None;
    int pattern = -1;  // the pattern TruncatedPattern and DamagedPattern name
    std::string path;  // the file CantRead names
    explicit operator bool() const { return kind != CheckKind::None; }
};

// As xm2korvel prints it, "Error: Module is truncated\n"; "" for none.
std::string checkErrorLine(const CheckError& error);

// Its own words, as another program quotes them: "Module is truncated".
std::string checkErrorStatement(const CheckError& error);
