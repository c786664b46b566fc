// libsndfile and PulseAudio's simple API, loaded when a run first calls
// them rather than when korvelplay starts: a report, a WAV, a piano roll
// or a tape needs neither, and loading them with the thirty libraries
// they pull in took 2 of the 3 ms korvelplay took to start. Each function
// here stands in for the library's own of that name, the few korvelplay
// calls, and calls it. Where a library cannot be loaded, its functions
// fail as the library's do, and its error text is the loader's.
#include <dlfcn.h>
#include <sndfile.h>

#include <string>

#ifdef KORVEL_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace {

struct Library {
    void* handle;       // null when it could not be loaded
    std::string error;  // then why
};

Library load(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return {handle, handle == nullptr ? dlerror() : ""};
}

// The library's own function of that name, or null.
template <typename Function>
Function* ownFunction(const Library& library, const char* name) {
    return library.handle == nullptr ? nullptr : reinterpret_cast<Function*>(dlsym(library.handle, name));
}

const Library& soundFiles() {
    static const Library library = load("libsndfile.so.1");
    return library;
}

}  // namespace

extern "C" SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* stream) {
    static const auto own = ownFunction<decltype(sf_open_virtual)>(soundFiles(), "sf_open_virtual");
    return own != nullptr ? own(io, mode, info, stream) : nullptr;
}

extern "C" const char* sf_strerror(SNDFILE* sound) {
    static const auto own = ownFunction<decltype(sf_strerror)>(soundFiles(), "sf_strerror");
    return own != nullptr ? own(sound) : soundFiles().error.c_str();
}

extern "C" sf_count_t sf_write_short(SNDFILE* sound, const short* samples, sf_count_t count) {
    static const auto own = ownFunction<decltype(sf_write_short)>(soundFiles(), "sf_write_short");
    return own != nullptr ? own(sound, samples, count) : 0;
}

extern "C" int sf_close(SNDFILE* sound) {
    static const auto own = ownFunction<decltype(sf_close)>(soundFiles(), "sf_close");
    return own != nullptr ? own(sound) : SF_ERR_SYSTEM;
}

#ifdef KORVEL_HAVE_PULSE
namespace {

const Library& soundServer() {
    static const Library library = load("libpulse-simple.so.0");
    return library;
}

}  // namespace

extern "C" pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t direction,
                                    const char* device, const char* stream, const pa_sample_spec* format,
                                    const pa_channel_map* map, const pa_buffer_attr* buffer, int* error) {
    static const auto own = ownFunction<decltype(pa_simple_new)>(soundServer(), "pa_simple_new");
    if (own != nullptr) return own(server, name, direction, device, stream, format, map, buffer, error);
    if (error != nullptr) *error = PA_ERR_NOTSUPPORTED;
    return nullptr;
}

// The error text of libpulse, which libpulse-simple loads with it.
extern "C" const char* pa_strerror(int error) {
    static const auto own = ownFunction<decltype(pa_strerror)>(soundServer(), "pa_strerror");
    return own != nullptr ? own(error) : soundServer().error.c_str();
}

extern "C" int pa_simple_write(pa_simple* server, const void* bytes, size_t count, int* error) {
    static const auto own = ownFunction<decltype(pa_simple_write)>(soundServer(), "pa_simple_write");
    return own != nullptr ? own(server, bytes, count, error) : -1;
}

extern "C" pa_usec_t pa_simple_get_latency(pa_simple* server, int* error) {
    static const auto own = ownFunction<decltype(pa_simple_get_latency)>(soundServer(), "pa_simple_get_latency");
    return own != nullptr ? own(server, error) : 0;
}

extern "C" int pa_simple_flush(pa_simple* server, int* error) {
    static const auto own = ownFunction<decltype(pa_simple_flush)>(soundServer(), "pa_simple_flush");
    return own != nullptr ? own(server, error) : -1;
}

extern "C" int pa_simple_drain(pa_simple* server, int* error) {
    static const auto own = ownFunction<decltype(pa_simple_drain)>(soundServer(), "pa_simple_drain");
    return own != nullptr ? own(server, error) : -1;
}

extern "C" void pa_simple_free(pa_simple* server) {
    static const auto own = ownFunction<decltype(pa_simple_free)>(soundServer(), "pa_simple_free");
    if (own != nullptr) own(server);
}
#endif
