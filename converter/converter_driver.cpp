#include "converter_driver.h"

#include <cstdio>
#include <string>

#include "converter_messages.h"
#include "module_check.h"
#include "module_conversion.h"
#include "same_output_file.h"

namespace {

constexpr int failure = -1;

bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// The naming rule needs the file's own name, after the last separator, to
// be two characters long at least.
bool fileNameTooShort(const std::string& path) {
    std::size_t nameLength = 0;
    while (nameLength < path.size() && !isPathSeparator(path[path.size() - 1 - nameLength])) ++nameLength;
    return nameLength < 2;
}

std::string makeOutputName(const std::string& path) { return path.substr(0, path.size() - 2) + "asm"; }

}  // namespace

int runConverter(int argc, const char* const* argv, const EditionProfile& profile, const RunContext& context) {
    std::FILE* console = context.console;
    if (argc < 2) {
        std::fputs("xm2korvel v2 converter by Korvel Tools (korvel-tools@example.org) 02'11\n", console);
        std::fputs("Usage: xm2korvel filename.xm\n", console);
        return 0;
    }
    const char* path = argv[1];
    std::FILE* in = context.openInput(path);
    if (in == nullptr) {
        std::fprintf(console, converterMessage::cantOpen, path);
        return failure;
    }
    ModuleSource source = moduleSourceOf(in);
    const ModuleCheck check = checkModule(source, path);
    std::fclose(in);
    if (check.error) {
        std::fputs(checkErrorLine(check.error).c_str(), console);
        return failure;
    }

    if (fileNameTooShort(path)) {
        std::fprintf(console, converterMessage::shortName, path);
        return failure;
    }
    const std::string outputName = makeOutputName(path);
    // A link or a hard link by the output's name would put the song source
    // in the module's place.
    if (sameOutputFile(outputName.c_str(), path)) {
        std::fprintf(console, converterMessage::outputIsModule, outputName.c_str());
        return failure;
    }
    std::FILE* out = context.createOutput(outputName.c_str(), OutputMode::Text);
    if (out == nullptr) {
        context.placeOutputs(false);
        std::fprintf(console, converterMessage::cantCreate, outputName.c_str());
        return failure;
    }
    const MessageSink print = [console](const ConversionMessage& message) { std::fputs(message.line.c_str(), console); };
    writeCheckedModule(imageOf(source), check.layout, profile, out, print);
    const bool finished = context.finishOutput(out, std::ferror(out) == 0);
    // Messages that could not be shown fail the run, and it places nothing.
    if (!consoleWritten(console)) {
        context.placeOutputs(false);
        return failure;
    }
    if (!context.placeOutputs(finished)) {
        std::fprintf(console, converterMessage::cantWrite, outputName.c_str());
        return failure;
    }
    return 0;
}
