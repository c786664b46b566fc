// A small command-line option scanner and usage printer.
//
// The caller describes its options in a table of Descriptor rows ended by a
// row whose short and long texts are both null. Stats counts the option
// occurrences so that the caller can size its arrays exactly; Parser then
// fills them. Options are recognised only ahead of the first non-option
// argument; there is no permutation and no abbreviation of long names.
#pragma once

#include <cstdio>

namespace option {

struct Option;

// What an argument check says of an occurrence: it takes no argument, so
// any text after "=" is dropped. cassforge's options take none.
enum ArgStatus { ARG_NONE };

using CheckArg = ArgStatus (*)(const Option& occurrence, bool reportErrors);

struct Descriptor {
    unsigned index;
    int type;
    const char* shortopt;  // every character is one short option name
    const char* longopt;   // compared with what follows "--"
    CheckArg checkArg;
    const char* help;      // "\n" separates lines, "\t" the two columns
};

// One option occurrence. In an option slot it is the first occurrence of
// its index, and next leads to the later ones in command-line order.
struct Option {
    const Descriptor* desc = nullptr;
    const char* name = nullptr;  // where the name stands in the argument text
    int nameLength = 0;
    const char* arg = nullptr;
    Option* next = nullptr;
    Option* last = nullptr;  // in a slot: the last occurrence chained to it

    bool present() const { return desc != nullptr; }
    int count() const;
};

struct Arg {
    // The check of an option that takes no argument; it prints nothing.
    static ArgStatus None(const Option& occurrence, bool reportErrors);
};

// Counting pass: the sizes of the option slots and of the occurrence list.
struct Stats {
    unsigned optionSlots = 0;      // highest index in the table plus 2
    unsigned occurrenceSlots = 0;  // 1 plus the number of occurrences
    Stats(const Descriptor usage[], int argc, const char** argv);
};

// Parsing pass: fills slots and occurrences, which must be as large as
// Stats says.
struct Parser {
    int optionCount = 0;
    int nonOptionCount = 0;
    const char** nonOptions = nullptr;
    bool failed = false;

    Parser(const Descriptor usage[], int argc, const char** argv, Option slots[], Option occurrences[]);

    bool error() const { return failed; }
    const char* nonOption(int i) const { return nonOptions[i]; }
};

struct PrintUsageImplementation {
    struct IStringWriter {
        virtual ~IStringWriter() = default;
        virtual void operator()(const char* text, int length) = 0;
    };

    // Writes to a C stream.
    struct OStreamWriter : IStringWriter {
        std::FILE* out;
        explicit OStreamWriter(std::FILE* stream) : out(stream) {}
        void operator()(const char* text, int length) override {
            std::fwrite(text, 1, static_cast<std::size_t>(length), out);
        }
    };
};

// Prints the help texts of the table in table order. Tabbed lines form two
// columns; column 1 is as wide as its widest cell, column 2 gets the rest of
// the width, or lines of its own when that rest is too narrow.
void printUsage(PrintUsageImplementation::IStringWriter& write, const Descriptor usage[], int width = 80,
                int lastColumnMinPercent = 50, int lastColumnOwnLinePercent = 75);

}  // namespace option
