/*
 * Turns a module's bytes into an arranged module and its printed report, stopping at the first
 * refusal with both still empty.
 */
#include "module_arranging.h"

#include <cstdio>
#include <cstdlib>

#include "arrangement_report.h"
#include "module_check.h"
#include "player_image.h"

namespace {

constexpr long tapeOrigin = 32768;

}  // namespace

ArrangingRun arrangeModuleBytes(const ModuleImage& image, ArrangeOptions options, const std::string& inputName,
                                const std::string& outputName) {
    ArrangingRun run;
    const ModuleCheck check = checkModule(image, 1);
    if (check.error) {
        run.refusal.kind = RefusalKind::ModuleCheck;
        run.refusal.check = check.error;
        return run;
    }
    // The bytes between the tape's origin and the top of 64 KB, less the player: one of 8000 bytes
    // leaves 65536 - 32768 - 8000 = 24768.
    options.room = 65536 - tapeOrigin - static_cast<long>(playerImage(*options.edition).size);
    Arrangement arrangement;
    run.refusal = arrangeModule(image, check.layout, options, arrangement);
    if (run.refusal) return run;
    run.module = writeXmModule(arrangement.module);

    ReportContext context{inputName, outputName, options.edition, check.layout.header.channelCount >= toneChannels, {}, {}};
    context.splits = options.splits;
    if (context.convertedBefore) context.before = checkWithEngine(image, *options.edition);
    context.after = checkWithEngine({run.module.data(), run.module.size()}, *options.edition);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    // The module is already written here, so outOfMemory comes with a filled module and an empty
    // report.
    if (out == nullptr) {
        run.outOfMemory = true;
        return run;
    }
    printArrangement(out, arrangement, context);
    // Closing settles text and size, so it must come before they are read; the buffer is then ours
    // to free.
    std::fclose(out);
    run.report.assign(text, size);
    std::free(text);
    return run;
}
