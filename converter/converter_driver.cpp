#include "converter_driver.h"

#include <sys/stat.h>

#include <cstdlib>

#include "module_check.h"
#include "note_table.h"
#include "song_writer.h"

namespace {

constexpr int failure = -1;

// A capacity that holds the whole file in one piece when its size is known.
std::size_t initialCapacity(std::FILE* in) {
    struct stat status;
    if (fstat(fileno(in), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
        return static_cast<std::size_t>(status.st_size) + 1;
    return 65536;
}

// Reads to end of file, so that the size measured before never has to be
// trusted; the buffer grows only if the file does.
bool readWhole(std::FILE* in, ModuleFile& file) {
    std::size_t capacity = initialCapacity(in);
    file.bytes = static_cast<std::uint8_t*>(std::malloc(capacity));
    if (file.bytes == nullptr) return false;
    for (;;) {
        file.size += std::fread(file.bytes + file.size, 1, capacity - file.size, in);
        if (file.size < capacity) return std::ferror(in) == 0;
        std::size_t larger = capacity * 2;
        void* grown = larger > capacity ? std::realloc(file.bytes, larger) : nullptr;
        if (grown == nullptr) return false;
        file.bytes = static_cast<std::uint8_t*>(grown);
        capacity = larger;
    }
}

}  // namespace

LoadOutcome loadModuleImage(const char* path, ModuleFile& file) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return LoadOutcome::CannotOpen;
    bool whole = readWhole(in, file);
    std::fclose(in);
    if (whole) return LoadOutcome::Loaded;
    releaseModuleFile(file);
    return LoadOutcome::CannotRead;
}

void releaseModuleFile(ModuleFile& file) {
    std::free(file.bytes);
    file = ModuleFile{};
}

std::string makeOutputName(const std::string& path) { return path.substr(0, path.size() - 2) + "asm"; }

int convertModule(const ModuleImage& image, const char* path, const EditionProfile& profile, std::FILE* console,
                  const OutputOpener& createOutput) {
    if (!checkModule(image, console)) return failure;
    const ModuleHeader header = readModuleHeader(image);
    const NoteValueTable notes = buildNoteValueTable();

    const std::string modulePath = path;
    if (modulePath.size() < 2) {
        std::fprintf(console, "Error: File name %s is too short\n", path);
        return failure;
    }
    const std::string outputName = makeOutputName(modulePath);
    std::FILE* out = createOutput(outputName);
    if (out == nullptr) {
        std::fprintf(console, "Error: Can't create file %s\n", outputName.c_str());
        return failure;
    }
    writeSongSource(out, {image, header, notes, profile, console});
    bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(console, "Error: Can't write file %s\n", outputName.c_str());
        return failure;
    }
    return 0;
}

int runConverter(int argc, const char* const* argv, const EditionProfile& profile, std::FILE* console) {
    if (argc < 2) {
        std::fputs("xm2korvel v2 converter by Korvel Tools (korvel-tools@example.org) 02'11\n", console);
        std::fputs("Usage: xm2korvel filename.xm\n", console);
        return 0;
    }
    const char* path = argv[1];
    ModuleFile file;
    switch (loadModuleImage(path, file)) {
    case LoadOutcome::CannotOpen:
        std::fprintf(console, "Error: Can't open file %s\n", path);
        return failure;
    case LoadOutcome::CannotRead:
        std::fprintf(console, "Error: Can't read file %s\n", path);
        return failure;
    case LoadOutcome::Loaded:
        break;
    }
    int status = convertModule({file.bytes, file.size}, path, profile, console,
                               [](const std::string& name) { return std::fopen(name.c_str(), "w"); });
    releaseModuleFile(file);
    return status;
}
