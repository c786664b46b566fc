/*
 * Loads a TAP file into memory, lets libspectrum parse it and copies the bytes of its blocks into
 * plain vectors.
 */
#include "tape_reader.h"

#include <libspectrum.h>

#include "temp_dir.h"

TapeBlocks readTapeBlocks(const std::string& path) {
    // A static local, so the library is set up once, on the first call.
    static const bool initialised = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    TapeBlocks result;
    const std::vector<std::uint8_t> bytes = readFile(path);
    libspectrum_tape* tape = libspectrum_tape_alloc();
    if (!initialised || tape == nullptr) return result;
    if (libspectrum_tape_read(tape, bytes.data(), bytes.size(), LIBSPECTRUM_ID_TAPE_TAP, path.c_str()) ==
        LIBSPECTRUM_ERROR_NONE) {
        result.ok = true;
        libspectrum_tape_iterator iterator;
        for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&iterator, tape); block != nullptr;
             block = libspectrum_tape_iterator_next(&iterator)) {
            const libspectrum_byte* data = libspectrum_tape_block_data(block);
            // Copied because the tape owns these bytes and frees them below.
            result.blocks.emplace_back(data, data + libspectrum_tape_block_data_length(block));
        }
    }
    libspectrum_tape_free(tape);
    return result;
}
