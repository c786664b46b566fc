#include "run_context.h"

#include "output_replacement.h"

RunContext systemRunContext(std::FILE* console) {
    return {console, [](const char* path) { return std::fopen(path, "rb"); }, beginReplacement, stageReplacement,
            placeReplacements};
}
