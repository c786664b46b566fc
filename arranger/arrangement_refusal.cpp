/*
 * Picks the message format that fits a refusal's kind and fills it with the refusal's values, so
 * that callers carry only numbers until the text is printed.
 */
#include "arrangement_refusal.h"

#include <cstdio>

#include "arranger_messages.h"

// The text starts empty, so None gives an empty string. ModuleCheck returns its check's own
// statement at once, past the buffer, and snprintf cuts the others at 199 characters.
std::string refusalText(const ArrangeRefusal& refusal) {
    const long* v = refusal.values;
    char text[200] = "";
    switch (refusal.kind) {
        case RefusalKind::None: break;
        case RefusalKind::ModuleCheck: return checkErrorStatement(refusal.check);
        case RefusalKind::ManyChannels: std::snprintf(text, sizeof text, arrangerMessage::manyChannels, v[0], v[1]); break;
        case RefusalKind::NoSuchInstrument:
            std::snprintf(text, sizeof text, arrangerMessage::noSuchInstrument, refusal.option, v[0], v[1]);
            break;
        case RefusalKind::NoSuchChannel: std::snprintf(text, sizeof text, arrangerMessage::noSuchChannel, v[0], v[1]); break;
        case RefusalKind::LongOrder: std::snprintf(text, sizeof text, arrangerMessage::longOrder, v[0], v[1]); break;
        case RefusalKind::MaxBytesUnmet:
            std::snprintf(text, sizeof text, arrangerMessage::maxBytesUnmet, v[0], v[1], v[2]);
            break;
        case RefusalKind::EndlessLoops: std::snprintf(text, sizeof text, arrangerMessage::endlessLoops, v[0], v[1]); break;
    }
    return text;
}
