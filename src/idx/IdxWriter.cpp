// Saving the held set as a 0x803 file, written whole or not at all.
#include "idx/IdxWriter.h"

#include "idx/AtomicFile.h"
#include "idx/ByteOrder.h"

#include <array>
#include <cstring>

namespace tesselo {
namespace {

std::string failure(const std::string& path, const std::string& what) {
    return "Could not save \"" + path + "\": " + what + ".";
}

std::array<std::uint8_t, 16> headerBytes(const ImageSet& set, std::uint32_t rows) {
    std::array<std::uint32_t, 4> words{0x803, set.NumImages, rows, set.SizeX};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t k = 0; k < words.size(); ++k) {
        FixByteOrder(words[k], set.SwapBytes);
        std::memcpy(bytes.data() + 4 * k, &words[k], 4);
    }
    return bytes;
}

}  // namespace

SaveResult writeIdxFile(const std::string& path, const ImageSet& set) {
    if (!set.ImageData) return {false, failure(path, "no set is held in memory")};
    // The images as the file stored them (ImageSize bytes), whatever shape "Old RGB" gives
    // the display: their planes are written stacked, so the rows are ImageSize / SizeX.
    const std::uint64_t size = std::uint64_t{set.NumImages} * set.ImageSize;
    if (set.SizeX == 0 || set.ImageSize % set.SizeX != 0 || size > set.ImageData->size())
        return {false, failure(path, "the set in memory is inconsistent")};
    AtomicFile file(path);
    file.write(headerBytes(set, set.ImageSize / set.SizeX));
    file.write(set.ImageData->bytes().first(static_cast<std::size_t>(size)));
    if (!file.commit()) return {false, failure(path, file.error())};
    return {true, {}};
}

}  // namespace tesselo
