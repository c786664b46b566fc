// Fuzzes the arranger with both editions and checks what it promises:
// a refusal or an arranged module, never both; the arranged module is one
// the converter takes, with no note of an instrument the edition ignores,
// no drum off its keys and no misread row, and its report is not empty.
#include <cstdint>
#include <cstdlib>

#include "engine_check.h"
#include "fuzz_promise.h"
#include "module_arranging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const EditionProfile* edition : {&editionA, &editionB}) {
        ArrangeOptions options;
        options.edition = edition;
        const ArrangingRun run = arrangeModuleBytes({data, size}, options, "in.xm", "out.xm");
        require(!run.refusal != run.module.empty(), "a refusal or a module");
        if (run.module.empty()) continue;
        require(!run.report.empty(), "an arrangement reports what it did");
        const EngineCheck check = checkWithEngine({run.module.data(), run.module.size()}, *edition);
        require(check.converted, "the converter takes the arranged module");
        require(check.ignoredNotes == 0 && check.drumsOffKeys == 0, "every note is the edition's tone or drum");
        require(check.misreadRows == 0, "no row is misread");
    }
    return 0;
}
