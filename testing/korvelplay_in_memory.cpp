/*
 * Runs korvelplay on an in-memory context and captures its error stream apart from the console;
 * both texts are copied into the run before the captures that own them are destroyed.
 */
#include "korvelplay_in_memory.h"

#include "korvelplay_driver.h"

InMemoryRun korvelplayInMemory(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                               OutputFault fault) {
    InMemoryRun run;
    InMemoryContext memory(run, input, fault);
    ConsoleCapture errors;
    std::vector<const char*> argv = {"korvelplay"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    run.status = runKorvelplay(static_cast<int>(args.size() + 1), argv.data(), memory.context, errors.stream);
    run.messages = memory.messages();
    run.errors = errors.text();
    return run;
}
