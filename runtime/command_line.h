// The one place a program's CLI11 command line is parsed and its
// exceptions are caught: --help and --version answered on the console, a
// command line that cannot be used given back as CLI11's text. Header
// only, for the programs that read their options with CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

enum class CommandLine { Run, Answered, Refused };

inline CommandLine parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::FILE* console,
                                    const char* version, std::string& refusal) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), console);
        return CommandLine::Answered;
    } catch (const CLI::CallForVersion&) {
        std::fprintf(console, "%s\n", version);
        return CommandLine::Answered;
    } catch (const CLI::ParseError& error) {
        // CLI11 checks what is required before what is left over, so an
        // unknown option would be refused as a missing one: it is named first.
        // (ExtrasError lists its arguments from the last.)
        const std::vector<std::string> unexpected = app.remaining();
        refusal = unexpected.empty() ? error.what()
                                     : CLI::ExtrasError({unexpected.rbegin(), unexpected.rend()}).what();
        return CommandLine::Refused;
    }
    return CommandLine::Run;
}
