// File inspection fed any file, plain or compressed: the facts hold together.
#include "fuzz/TempFile.h"
#include "sets/FileFacts.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzFile(data, size);
    std::string error;
    std::vector<std::uint8_t> labels;
    for (const bool measure : {true, false}) {
        const auto facts = tesselo::inspectFile(
            path, error, {.measureCompressedData = measure, .labels = &labels});
        if (!facts) {
            if (error.empty()) std::abort();
            continue;
        }
        if (facts->wholeItems > facts->announcedItems) std::abort();
        if (labels.size() > facts->announcedItems) std::abort();
        if (facts->viewerStreams && facts->isLabels()) std::abort();
    }
    return 0;
}
