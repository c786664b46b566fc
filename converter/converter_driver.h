// One whole run of xm2korvel: check the argument, load and check the
// module, write the song source beside it. Gives the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "edition_profile.h"
#include "module_reader.h"

enum class LoadOutcome { Loaded, CannotOpen, CannotRead };

// A module file read whole into a heap buffer; release with releaseModuleFile.
struct ModuleFile {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

LoadOutcome loadModuleImage(const char* path, ModuleFile& file);
void releaseModuleFile(ModuleFile& file);

// The path with its last two characters replaced by "asm". The path must
// be at least two bytes long.
std::string makeOutputName(const std::string& path);

int runConverter(int argc, const char* const* argv, const EditionProfile& profile, std::FILE* console);
