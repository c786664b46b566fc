// The converter as a call, for programs that convert a module without a
// console, an argument list or a file of their own: the module is checked
// once, and its cells are decoded once into the song and the messages.
// The song source's text is written from the song (song_source_text.h).
#pragma once

#include <cstdio>
#include <functional>

#include "module_source.h"
#include "song_decoder.h"

// What a caller does with a module that has passed its checks, before its
// cells are decoded: start work of its own on the same bytes.
using CheckedModule = std::function<void(const ModuleImage& image, const ModuleLayout& layout)>;

// Converts the module read from source as that edition's xm2korvel does:
// the song goes to converted, each message to messages in the order
// xm2korvel prints them. Gives the check the module fails, with nothing
// converted and checked not called, or none. path names the module in a
// read error.
CheckError convertModule(ModuleSource& source, const char* path, const EditionProfile& profile,
                         ConvertedSong& converted, const MessageSink& messages, const CheckedModule& checked = {});

// The conversion of a module that has passed its checks (checkModule gave
// its layout): for a caller that does its own work between the checks and
// the conversion, as xm2korvel creates its output there.
void convertCheckedModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile,
                          ConvertedSong& converted, const MessageSink& messages);

// The same conversion written straight to songSource as the song source's
// text, a pattern at a time: memory holds one pattern's rows, however many
// rows the module declares. Write errors are left in the stream's error
// flag.
void writeCheckedModule(const ModuleImage& image, const ModuleLayout& layout, const EditionProfile& profile,
                        std::FILE* songSource, const MessageSink& messages);
