/*
 * Makes each planned output in turn: opened through the context, filled, flushed and finished. The
 * first failure is remembered rather than printed, and ends the loop; only then is the context
 * told to place nothing and the error reported. On success the outputs are finished but not yet
 * placed, which is left to the caller.
 */
#include "output_writing.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "audio_file.h"
#include "audio_renderer.h"
#include "error_line.h"
#include "korvelplay_messages.h"
#include "shown_text.h"
#include "standard_stream_names.h"

namespace {

// A progress line on standard error once rendering has taken a second,
// when standard error is a terminal; cleared as it ends.
struct Progress {
    // Members are initialized in the order declared, so errors must stay before terminal, and
    // start before shown.
    std::FILE* errors;
    bool terminal = isatty(fileno(errors)) != 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown = start;
    int printed = 0;  // the line's length

    void operator()(double done) {
        const auto now = std::chrono::steady_clock::now();
        // Nothing shows in the first second; after that the line is renewed at most five times a
        // second.
        if (!terminal || now - start < std::chrono::seconds(1) || now - shown < std::chrono::milliseconds(200)) return;
        shown = now;
        // The length leaves out the carriage return: 27 characters written for " 42%" make a line
        // of 26. A failed write gives a negative number, which the destructor passes over.
        printed = std::fprintf(errors, "\rkorvelplay: rendering %3d%%", static_cast<int>(done * 100)) - 1;
    }
    ~Progress() {
        // Overwrites the line with as many spaces and returns to its start, so that later messages
        // begin on an empty line.
        if (printed > 0) std::fprintf(errors, "\r%*s\r", printed, "");
    }
};

}  // namespace

int writeOutputs(const std::vector<Output>& outputs, const Made& made, const RunContext& context, std::FILE* errors) {
    // The output that failed and why; its message is printed once all are let go.
    const Output* failed = nullptr;
    const char* message = nullptr;
    std::string why;
    const auto create = [&](const Output& output) {
        errno = 0;
        std::FILE* stream =
            context.createOutput(output.path.c_str(), output.kind == OutputKind::Roll ? OutputMode::Text : OutputMode::Binary);
        if (stream == nullptr) {
            failed = &output;
            message = korvelplayMessage::cantCreate;
            why = failureReason(EIO);
        }
        return stream;
    };
    // Every opened stream must come through here, failed or not, so that the context can let it
    // go. An error from writing is kept over one from finishing, as it came first.
    const auto finish = [&](const Output& output, std::FILE* stream, std::string error) {
        errno = 0;
        if (!context.finishOutput(stream, error.empty()) && error.empty()) error = failureReason(EIO);
        if (error.empty()) return true;
        failed = &output;
        message = korvelplayMessage::cantWrite;
        why = error;
        return false;
    };
    for (std::size_t k = 0; k < outputs.size() && failed == nullptr; ++k) {
        const Output& output = outputs[k];
        if (output.kind == OutputKind::Roll) {
            drawPianoRoll(
                made.song, made.listening, made.roll, [&](std::size_t page) { return create(outputs[k + page]); },
                [&](std::size_t page, std::FILE* stream) {
                    // For a null stream create has already recorded the failure, and finish must
                    // not replace it.
                    return stream != nullptr &&
                           finish(outputs[k + page], stream,
                                  std::fflush(stream) != 0 || std::ferror(stream) ? failureReason(EIO) : "");
                });
            // The loop's own step adds the last one: a roll of three pages at k = 1 moves k to 3,
            // then on to 4. The layout must have at least one page.
            k += made.roll.pages.size() - 1;
            continue;
        }
        std::FILE* stream = create(output);
        if (stream == nullptr) break;
        std::string error;
        if (output.kind == OutputKind::Tape) {
            // The flush belongs to the check, as a full disk may show only when buffered bytes are
            // written out.
            if (std::fwrite(made.tape.bytes.data(), 1, made.tape.bytes.size(), stream) != made.tape.bytes.size() ||
                std::fflush(stream) != 0)
                error = failureReason(EIO);
        } else {
            // Lives only in this branch, so its line is wiped before the output is finished or an
            // error printed.
            Progress progress{errors};
            // The length must be worked out from the same rate, loops and starting point as
            // writeAudio gets, since the format depends on it.
            const AudioFormat format = audioFormatFor(
                audioFormatOf(output.path), renderedSamples(made.song, made.rate, made.loops, made.listening.from));
            error = writeAudio(stream, format, made.song, made.rate, made.loops,
                               [&progress](double done) { progress(done); }, made.listening);
        }
        finish(output, stream, error);
    }
    if (failed == nullptr) return 0;
    context.placeOutputs(false);
    return korvelplayFail(errors, 1, message, shownText(streamName(failed->path, true), 200).c_str(), why.c_str());
}

void listOutputs(std::FILE* console, const std::vector<Output>& outputs, std::size_t rollPages) {
    for (const Output& output : outputs) {
        const std::string page = output.kind == OutputKind::Roll && rollPages > 1
                                     ? ", page " + std::to_string(output.page + 1) + " of " + std::to_string(rollPages)
                                     : "";
        // The blank line before the list comes from the first output alone, known by its address;
        // an empty list prints nothing.
        std::fprintf(console, "%s%s%s: %s\n", &output == &outputs.front() ? "\n" : "", output.what, page.c_str(),
                     shownText(streamName(output.path, true), 200).c_str());
    }
}
