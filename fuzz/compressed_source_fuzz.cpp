// The plain, gzip and xz sources fed any file: they read to an end or say why they stopped,
// and once failed they give nothing more.
#include "compressed/ByteSource.h"
#include "fuzz/TempFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tesselo::OpenedSource opened = tesselo::openSource(fuzzFile(data, size));
    if (!opened.source) return 0;
    tesselo::ByteSource& source = *opened.source;
    std::vector<std::uint8_t> chunk(4096);
    std::size_t total = 0;
    // A small input may stand for a large content; 64 MB of it is enough to walk.
    for (std::size_t n; total < (64u << 20) && (n = source.read(chunk)) > 0;) {
        if (n > chunk.size()) std::abort();
        total += n;
    }
    const tesselo::Result<void>& status = source.status();
    if (!status.ok() && (status.message.empty() || source.read(chunk) != 0)) std::abort();
    source.skip(1 << 20);
    return 0;
}
