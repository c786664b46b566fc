// One whole run of xm2korvel: check the argument, load and check the
// module, write the song source beside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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

// Creates the song source of the given name as a text stream, or gives null.
using OutputOpener = std::function<std::FILE*(const std::string& name)>;

// The whole conversion of a module already in memory, named path: the
// checks, then the song source, created only after every check has passed.
// Gives the exit status.
int convertModule(const ModuleImage& image, const char* path, const EditionProfile& profile, std::FILE* console,
                  const OutputOpener& createOutput);

// The program: the usage text, or the module loaded from argv[1] and
// converted beside it.
int runConverter(int argc, const char* const* argv, const EditionProfile& profile, std::FILE* console);
