/*
 * Joins bytes already read and the stream they came from into one readable stream, through the C
 * library's custom stream hooks.
 */
#include "prefixed_stream.h"

#include <cstring>

namespace {

struct Prefixed {
    std::uint8_t prefix[32];
    std::size_t length;
    std::size_t at;
    std::FILE* rest;
};

ssize_t readPrefixed(void* cookie, char* into, size_t size) {
    Prefixed& stream = *static_cast<Prefixed*>(cookie);
    if (stream.at < stream.length) {
        const std::size_t n = size < stream.length - stream.at ? size : stream.length - stream.at;
        std::memcpy(into, stream.prefix + stream.at, n);
        stream.at += n;
        // A short read is allowed, so the prefix's end is not topped up from rest; the next call
        // goes on there.
        return static_cast<ssize_t>(n);
    }
    const std::size_t got = std::fread(into, 1, size, stream.rest);
    // Bytes read before an error are still handed over; 0 means the end.
    return got == 0 && std::ferror(stream.rest) ? -1 : static_cast<ssize_t>(got);
}

int closePrefixed(void* cookie) {
    Prefixed* stream = static_cast<Prefixed*>(cookie);
    const int closed = std::fclose(stream->rest);
    delete stream;
    return closed;
}

}  // namespace

std::FILE* prefixedStream(const std::uint8_t* prefix, std::size_t length, std::FILE* rest) {
    Prefixed* stream = new Prefixed{{}, length < sizeof Prefixed::prefix ? length : sizeof Prefixed::prefix, 0, rest};
    std::memcpy(stream->prefix, prefix, stream->length);
    std::FILE* opened = fopencookie(stream, "r", {readPrefixed, nullptr, nullptr, closePrefixed});
    // On failure rest stays open and still belongs to the caller.
    if (opened == nullptr) delete stream;
    return opened;
}
