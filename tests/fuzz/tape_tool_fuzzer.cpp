// Fuzzes a whole cassforge run. The first byte gives the number of
// arguments (0 to 7), which follow, each ended by a NUL; the rest is the
// input file. Checks what the tool promises: status 0 or 1; every line
// indented by two spaces or empty; an error as the last line, leaving no
// image unless writing it failed; and an image whose records chain exactly to
// its end, with right checksums and the input as payload; and an output
// that names the input refused before anything is created.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_promise.h"
#include "in_memory_runs.h"

namespace {

std::uint8_t xorOf(const std::string& bytes, std::size_t from, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum ^= static_cast<std::uint8_t>(bytes[i]);
    return sum;
}

std::size_t wordAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

void checkImage(const std::string& image, const std::vector<std::uint8_t>& input) {
    std::vector<std::pair<std::size_t, std::size_t>> records;  // offset of the block, its length
    std::size_t at = 0;
    while (at < image.size()) {
        require(image.size() - at >= 2, "a record has its two length bytes");
        const std::size_t length = wordAt(image, at);
        require(image.size() - at - 2 >= length, "a record's block lies inside the image");
        records.push_back({at + 2, length});
        at += 2 + length;
    }
    require(records.size() == 1 || records.size() == 2, "an image has one or two records");
    const std::string payload(input.begin(), input.end());
    if (records.size() == 1 && records[0].second == input.size()) {
        require(image.compare(2, std::string::npos, payload) == 0, "a raw block is the input");
        return;
    }
    for (const auto& [offset, length] : records) {
        require(length >= 2 && xorOf(image, offset, length) == 0, "every block's checksum is right");
    }
    const auto [dataOffset, dataLength] = records.back();
    require(static_cast<std::uint8_t>(image[dataOffset]) == 0xFF, "a data block's flag is FF");
    require(image.compare(dataOffset + 1, dataLength - 2, payload) == 0, "a data block holds the input");
    if (records.size() == 2) {
        const auto [headerOffset, headerLength] = records[0];
        require(headerLength == 19 && image[headerOffset] == 0, "a header block is 19 bytes with flag 0");
        require(wordAt(image, headerOffset + 12) == input.size(), "the header states the payload's length");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t at = 1;
    std::vector<std::string> args;
    for (int n = data[0] % 8; n > 0 && at < size; --n) {
        const void* end = std::memchr(data + at, 0, size - at);
        std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (data + at)) : size - at;
        args.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
    }
    const std::vector<std::uint8_t> input(data + std::min(at, size), data + size);
    const InMemoryRun run = tapeToolInMemory(args, input);

    require(run.status == 0 || run.status == 1, "status is 0 or 1");
    std::istringstream lines(run.messages);
    std::string line, last;
    while (std::getline(lines, line)) {
        require(line.empty() || line.rfind("  ", 0) == 0, "every line is indented by two spaces");
        last = line;
    }
    if (run.status == 1 && !run.messages.empty()) {
        require(last.rfind("  error: ", 0) == 0, "a failed run ends with its error");
        require(last == "  error: cannot write the output file." || !run.created, "only a write error follows an image's creation");
    }
    require(run.kept == (run.status == 0 && run.created), "an image is put in place exactly when the run succeeds");
    // An output that names the input ("in.bin" and "./in.bin") is refused
    // before it is created.
    if (run.messages.find("  error: the output file is the input file; name another.") != std::string::npos)
        require(run.status == 1 && !run.created, "an output that is the input is refused before it is created");
    if (run.status == 0 && run.created) checkImage(run.output, input);
    return 0;
}
