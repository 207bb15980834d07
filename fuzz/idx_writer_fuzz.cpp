// The writer fed any set state: a save either refuses an inconsistent set or writes a file
// that holds exactly the header and the images of the set, and reads back equal.
//
// Input: SizeX, ImageSize and NumImages as one byte each (small, so files stay small), one
// byte whose low bit is SwapBytes, then the held bytes.
#include "idx/IdxReader.h"
#include "idx/IdxWriter.h"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace tesselo;
using Bytes = std::vector<std::uint8_t>;

Bytes readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void appendWord(Bytes& out, std::uint32_t word, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("tesselo-writer-fuzz-" + std::to_string(::getpid()) + ".idx"))
                                        .string();
    ImageSet set;
    set.SizeX = data[0];
    set.ImageSize = data[1];
    set.NumImages = data[2];
    set.SwapBytes = data[3] & 1;
    set.SizeY = set.SizeX ? set.ImageSize / set.SizeX : 0;
    set.Channels = 1;
    set.ImageData.emplace(size - 4);
    std::memcpy(set.ImageData->data(), data + 4, size - 4);

    std::filesystem::remove(path);
    const Result<void> result = writeIdxFile(path, set);
    const std::uint64_t bytes = std::uint64_t{set.NumImages} * set.ImageSize;
    const bool consistent =
        set.SizeX != 0 && set.ImageSize % set.SizeX == 0 && bytes <= set.ImageData->size();
    if (result.ok() != consistent) std::abort();
    if (!result.ok()) {
        if (std::filesystem::exists(path) || result.message.empty()) std::abort();
        return 0;
    }
    Bytes expected;
    for (const std::uint32_t word : {0x803u, set.NumImages, set.ImageSize / set.SizeX, set.SizeX})
        appendWord(expected, word, set.SwapBytes);
    expected.insert(expected.end(), data + 4, data + 4 + bytes);
    if (readBack(path) != expected) std::abort();

    const IdxLoad again = readIdxFile(path);
    if (again.accepted() && (again.header.SwapBytes != set.SwapBytes ||
                             again.header.geometry.NumImages != set.NumImages ||
                             again.header.geometry.ImageSize != set.ImageSize))
        std::abort();
    return 0;
}
