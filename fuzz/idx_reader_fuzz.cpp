// The IDX reader fed any bytes as a file: header, geometry, truncated data.
#include "idx/IdxReader.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("idx", 0);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    tesselo::IdxLoad load = tesselo::readIdxFile(path);
    if (!load.opening.ok()) std::abort();
    const tesselo::IdxHeader& h = load.header;
    if (!load.accepted()) {
        // A refused header is bad input, and says why.
        if (h.result.outcome != tesselo::Outcome::Unreadable || h.result.message.empty())
            std::abort();
        return 0;
    }
    // The whole images held are exactly what the buffer holds, never more than the file.
    const std::uint64_t held = std::uint64_t{h.geometry.NumImages} * h.geometry.ImageSize;
    if (held + h.headerLength() > size) std::abort();
    if (load.ImageData && load.ImageData->size() != held) std::abort();
    if (load.ImageData && held > 0 &&
        load.ImageData->data()[held - 1] != data[h.headerLength() + held - 1])
        std::abort();
    return 0;
}
