// The errors cassforge prints after "  error: ", as printf formats: the one
// place each is written, and the list the guide's table of messages is
// checked against.
#pragma once

namespace tapeToolMessage {
constexpr const char* badLoadAddress =
    "the load address %s is not a number from 0 to 65535 (decimal, or hex as 0x8000, $8000 or #8000).";
constexpr const char* badAutostartLine = "the autostart line %s is not a number from 0 to 9999.";
constexpr const char* cantOpenInput = "cannot open the input file.";
constexpr const char* inputTooLong = "the input file is too long.";
constexpr const char* codePastMemory = "the code of %i bytes loaded at %i runs past the end of memory at 65535.";
constexpr const char* cantWriteOutput = "cannot write the output file.";
constexpr const char* outputIsInput = "the output file is the input file; name another.";
constexpr const char* outOfMemory = "out of memory.";
constexpr const char* noForm = "the command line fits no form; cassforge -h shows the forms.";
}  // namespace tapeToolMessage

constexpr const char* const tapeToolMessages[] = {
    tapeToolMessage::badLoadAddress, tapeToolMessage::badAutostartLine, tapeToolMessage::cantOpenInput,
    tapeToolMessage::inputTooLong,   tapeToolMessage::codePastMemory,   tapeToolMessage::cantWriteOutput,
    tapeToolMessage::noForm,         tapeToolMessage::outputIsInput,    tapeToolMessage::outOfMemory,
};
