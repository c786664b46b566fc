#include "in_memory_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_capture.h"
#include "converter_driver.h"
#include "tape_tool.h"

namespace {

struct OutputCookie {
    InMemoryRun* run;
    OutputFault fault;
};

ssize_t writeOutput(void* cookie, const char* bytes, size_t size) {
    OutputCookie& c = *static_cast<OutputCookie*>(cookie);
    if (c.run->writes++ == c.fault.failingWrite) return 0;  // a cookie reports an error with 0
    c.run->output.append(bytes, size);
    return static_cast<ssize_t>(size);
}

int closeOutput(void* cookie) {
    OutputCookie* c = static_cast<OutputCookie*>(cookie);
    int result = c->fault.failingClose ? -1 : 0;
    delete c;
    return result;
}

struct InputCookie {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at;
};

ssize_t readInput(void* cookie, char* into, size_t size) {
    InputCookie& c = *static_cast<InputCookie*>(cookie);
    std::size_t n = std::min(size, c.bytes->size() - c.at);
    if (n > 0) std::memcpy(into, c.bytes->data() + c.at, n);
    c.at += n;
    return static_cast<ssize_t>(n);
}

int closeInput(void* cookie) {
    delete static_cast<InputCookie*>(cookie);
    return 0;
}

// A run context over memory for one run: messages into a memory stream,
// every input path but those beginning "missing" opening input, and an
// output into run.output. Where a write is to fail, the output stream is
// unbuffered so that every write of the program reaches the cookie.
struct InMemoryContext {
    ConsoleCapture console;
    RunContext context;

    InMemoryContext(InMemoryRun& run, const std::vector<std::uint8_t>& input, OutputFault fault) {
        context.console = console.stream;
        context.openInput = [&input](const char* path) -> std::FILE* {
            if (std::strncmp(path, "missing", 7) == 0) return nullptr;
            return fopencookie(new InputCookie{&input, 0}, "r", {readInput, nullptr, nullptr, closeInput});
        };
        context.createOutput = [&run, fault](const char*, OutputMode) {
            run.created = true;
            std::FILE* stream =
                fopencookie(new OutputCookie{&run, fault}, "w", {nullptr, writeOutput, nullptr, closeOutput});
            if (stream != nullptr && fault.failingWrite >= 0) std::setvbuf(stream, nullptr, _IONBF, 0);
            return stream;
        };
        context.finishOutput = [&run](std::FILE* stream, bool keep) {
            run.kept = std::fclose(stream) == 0 && keep;
            return run.kept;
        };
    }
    InMemoryContext(const InMemoryContext&) = delete;
    InMemoryContext& operator=(const InMemoryContext&) = delete;

    std::string finish() { return console.text(); }
};

}  // namespace

InMemoryRun convertInMemory(const std::vector<std::uint8_t>& module, const char* path, const EditionProfile& profile,
                            OutputFault fault) {
    InMemoryRun run;
    InMemoryContext memory(run, module, fault);
    const char* argv[] = {"xm2korvel", path, nullptr};
    run.status = runConverter(2, argv, profile, memory.context);
    run.messages = memory.finish();
    return run;
}

InMemoryRun tapeToolInMemory(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                             OutputFault fault) {
    InMemoryRun run;
    InMemoryContext memory(run, input, fault);
    std::vector<const char*> argv = {"cassforge"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    run.status = runTapeTool(static_cast<int>(args.size() + 1), argv.data(), memory.context);
    run.messages = memory.finish();
    return run;
}
