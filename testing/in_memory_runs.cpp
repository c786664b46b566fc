/*
 * Runs the programs against a context whose files are glibc cookie streams, so their ordinary
 * stdio calls end in callbacks here. createOutput stages an output, writes land in its bytes,
 * finishOutput closes it and records whether it is complete, and placeOutputs copies the staged
 * outputs to run.placed if all are complete. runFailed carries a failure from one step to the next
 * placing, which clears it. The context holds references to the run and the input, so both must
 * outlive it.
 */
#include "in_memory_runs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "converter_driver.h"
#include "tape_tool.h"

struct StagedOutput {
    std::string path;
    std::string bytes;
    std::FILE* stream = nullptr;  // open until finished
    bool complete = false;
};

namespace {

struct OutputCookie {
    InMemoryRun* run;
    StagedOutput* output;
    OutputFault fault;
    int writes = 0;
    std::size_t at = 0;  // where the next write goes: an audio file's header is written last, at its start
};

// The failing index counts writes to this stream, run->writes those to all outputs; -1 never
// matches. Writing after a seek back overwrites in place: with 100 bytes stored, 44 written at 0
// leave the size at 100.
ssize_t writeOutput(void* cookie, const char* bytes, size_t size) {
    OutputCookie& c = *static_cast<OutputCookie*>(cookie);
    c.run->writes++;
    if (c.writes++ == c.fault.failingWrite) return 0;  // a cookie reports an error with 0
    std::string& output = c.output->bytes;
    if (output.size() < c.at + size) output.resize(c.at + size);
    output.replace(c.at, size, bytes, size);
    c.at += size;
    return static_cast<ssize_t>(size);
}

// Stores the new position back through offset, as fopencookie requires, and refuses one before the
// start; with 100 bytes stored, SEEK_END and -10 give 90.
int seekOutput(void* cookie, off64_t* offset, int whence) {
    OutputCookie& c = *static_cast<OutputCookie*>(cookie);
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(c.at)
                                                                     : static_cast<off64_t>(c.output->bytes.size());
    if (base + *offset < 0) return -1;
    c.at = static_cast<std::size_t>(base + *offset);
    *offset = base + *offset;
    return 0;
}

// The cookie belongs to its stream, so it is freed even when the close is to report failure.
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
    // An empty vector's data pointer may be null, which memcpy must not get even for 0 bytes.
    if (n > 0) std::memcpy(into, c.bytes->data() + c.at, n);
    c.at += n;
    return static_cast<ssize_t>(n);
}

int closeInput(void* cookie) {
    delete static_cast<InputCookie*>(cookie);
    return 0;
}

// Matches a whole folder name: missing/a.wav and out/missing/a.wav, but not missing.wav.
bool inMissingFolder(const char* path) {
    return std::strncmp(path, "missing/", 8) == 0 || std::strstr(path, "/missing/") != nullptr;
}

}  // namespace

InMemoryContext::InMemoryContext(InMemoryRun& run, const std::vector<std::uint8_t>& input, OutputFault fault) {
    context.console = console.stream;
    context.openInput = [&input](const char* path) -> std::FILE* {
        if (std::strncmp(path, "missing", 7) == 0) return nullptr;
        return fopencookie(new InputCookie{&input, 0}, "r", {readInput, nullptr, nullptr, closeInput});
    };
    context.createOutput = [this, &run, fault](const char* path, OutputMode) -> std::FILE* {
        if (inMissingFolder(path)) {
            runFailed = true;
            errno = ENOENT;
            return nullptr;
        }
        const OutputFault strikes = fault.path.empty() || fault.path == path ? fault : OutputFault{};
        // Held by pointer so that the address in the cookie stays valid when the vector grows.
        staged.push_back(std::make_unique<StagedOutput>());
        StagedOutput* output = staged.back().get();
        output->path = path;
        output->stream =
            fopencookie(new OutputCookie{&run, output, strikes}, "w", {nullptr, writeOutput, seekOutput, closeOutput});
        if (output->stream == nullptr) {
            runFailed = true;
            staged.pop_back();
            return nullptr;
        }
        if (strikes.failingWrite >= 0) std::setvbuf(output->stream, nullptr, _IONBF, 0);
        run.created = true;
        return output->stream;
    };
    context.finishOutput = [this, &run](std::FILE* stream, bool keep) {
        for (const std::unique_ptr<StagedOutput>& output : staged) {
            // Finished outputs have a null stream, so a null argument would otherwise match one of
            // them.
            if (output->stream != stream || stream == nullptr) continue;
            output->stream = nullptr;
            // Read before fclose, which ends the stream; fclose then flushes what is buffered, so
            // the bytes are copied only after it.
            const bool written = std::ferror(stream) == 0;
            output->complete = std::fclose(stream) == 0 && written && keep;
            run.output = output->bytes;
            runFailed = runFailed || !output->complete;
            return output->complete;
        }
        runFailed = true;
        return false;
    };
    context.placeOutputs = [this, &run](bool keep) {
        bool placing = keep && !runFailed;
        for (const std::unique_ptr<StagedOutput>& output : staged) {
            if (output->stream != nullptr) std::fclose(output->stream);
            // One incomplete output holds back all of them, but the loop goes on so that every
            // open stream is closed.
            if (output->stream != nullptr || !output->complete) placing = false;
            output->stream = nullptr;
        }
        if (placing)
            for (const std::unique_ptr<StagedOutput>& output : staged) run.placed[output->path] = output->bytes;
        run.kept = run.kept || (placing && !staged.empty());
        staged.clear();
        runFailed = false;
        return placing;
    };
}

// Closing may still flush into the staged bytes and count writes in the run, so both must be alive
// here.
InMemoryContext::~InMemoryContext() {
    for (const std::unique_ptr<StagedOutput>& output : staged)
        if (output->stream != nullptr) std::fclose(output->stream);
}

InMemoryRun convertInMemory(const std::vector<std::uint8_t>& module, const char* path, const EditionProfile& profile,
                            OutputFault fault) {
    InMemoryRun run;
    InMemoryContext memory(run, module, fault);
    const char* argv[] = {"xm2korvel", path, nullptr};
    run.status = runConverter(2, argv, profile, memory.context);
    run.messages = memory.messages();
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
    run.messages = memory.messages();
    return run;
}
