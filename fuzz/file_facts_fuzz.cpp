// File inspection fed any file, plain or compressed: the facts hold together, and a source
// handed on stands right after the header.
#include "fuzz/TempFile.h"
#include "sets/FileFacts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzFile(data, size);
    std::vector<std::uint8_t> labels;
    for (const bool measure : {true, false}) {
        std::unique_ptr<tesselo::ByteSource> source;
        const tesselo::Result<tesselo::FileFacts> facts = tesselo::inspectFile(
            path, {.measureCompressedData = measure, .labels = &labels, .source = &source});
        if (!facts.ok()) {
            if (facts.error().outcome != tesselo::Outcome::Unreadable ||
                facts.error().message.empty())
                std::abort();
            continue;
        }
        if (facts->wholeItems > facts->announcedItems) std::abort();
        if (labels.size() > facts->announcedItems) std::abort();
        if (facts->viewerStreams && facts->isLabels()) std::abort();
        const std::size_t start = facts->header.headerLength();
        // Only a header read whole places the source past its sizes.
        if (!source || !facts->header.sizesRead() ||
            facts->compression != tesselo::Compression::None || start > size)
            continue;
        std::vector<std::uint8_t> next(std::min<std::size_t>(64, size - start));
        if (tesselo::readFully(*source, next) != next.size()) std::abort();
        if (!next.empty() && std::memcmp(next.data(), data + start, next.size()) != 0) std::abort();
    }
    return 0;
}
