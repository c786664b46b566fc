// The I/O floor of a conversion: reads a module whole, as xm2korvel does,
// and writes a file of the song source's size in one write.
//   io_floor module.xm output.asm size
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(text, 1, size, out) == size;
    const bool closed = std::fclose(out) == 0;
    std::free(text);
    std::free(module);
    return written && closed ? 0 : 1;
}
