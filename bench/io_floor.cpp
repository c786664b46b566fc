// The I/O floor of a conversion: reads a module whole, as xm2korvel does,
// and replaces the output as xm2korvel replaces it: a file of the song
// source's size, written in one write to a new temporary file beside the
// output and renamed over it.
//   io_floor module.xm output.asm size
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: io_floor module.xm output.asm size\n");
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    struct stat status;
    if (in == nullptr || fstat(fileno(in), &status) != 0) return 1;
    const std::size_t moduleSize = static_cast<std::size_t>(status.st_size);
    char* module = static_cast<char*>(std::malloc(moduleSize + 1));
    const std::size_t read = std::fread(module, 1, moduleSize + 1, in);
    std::fclose(in);

    const std::size_t size = std::strtoull(argv[3], nullptr, 10);
    char* text = static_cast<char*>(std::malloc(size));
    std::memcpy(text, module, size < read ? size : read);
    std::string temporary = std::string(argv[2]) + ".tmp.XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return 1;
    const mode_t mask = umask(0);
    umask(mask);
    std::FILE* out = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "w") : nullptr;
    if (out == nullptr) return 1;
    const bool written = std::fwrite(text, 1, size, out) == size;
    const bool closed = std::fclose(out) == 0;
    const bool placed = written && closed && std::rename(temporary.c_str(), argv[2]) == 0;
    std::free(text);
    std::free(module);
    return placed ? 0 : 1;
}
