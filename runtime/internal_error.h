// The net under every program's run and the page's calls: an exception
// that escapes the run (a fault of ours, never of the input) becomes one
// line, "PROGRAM: internal error: WHAT (please report it)", and status 70,
// the status sysexits.h gives an internal software error. Running out of
// memory keeps the program's own message. The run's outputs are never
// placed: their temporary files go at exit.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

constexpr int internalErrorStatus = 70;

// The line, without its end.
std::string internalErrorLine(const char* program, const char* what);

// Prints the line on out; gives internalErrorStatus.
int reportInternalError(std::FILE* out, const char* program, const char* what);

// Gives run(), outOfMemory() where it runs out of memory, or the internal
// error's status once its line is printed on out.
template <typename Run, typename OutOfMemory>
int guardedRun(std::FILE* out, const char* program, Run&& run, OutOfMemory&& outOfMemory) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (const std::exception& error) {
        return reportInternalError(out, program, error.what());
    } catch (...) {
        return reportInternalError(out, program, "an exception of unknown type");
    }
}
