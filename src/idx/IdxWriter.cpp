// Saving the held set as a 0x803 file, written whole or not at all.
#include "idx/IdxWriter.h"

#include "files/AtomicFile.h"
#include "idx/IdxHeader.h"

namespace tesselo {
namespace {

std::string failure(const std::string& path, const std::string& what) {
    return "Could not save \"" + path + "\": " + what + ".";
}

// The planes stacked as rows of one plane.
std::vector<std::uint8_t> header(const ImageSet& set, std::uint32_t rows) {
    return IdxHeader::forImages(set.NumImages, {set.SizeX, rows, 1}, set.SwapBytes).bytes();
}

}  // namespace

Result<void> writeIdxFile(const std::string& path, const ImageSet& set) {
    if (!set.ImageData) return {Outcome::Problems, failure(path, "no set is held in memory")};
    // The images as the file stored them (ImageSize bytes), whatever shape "Old RGB" gives
    // the display: their planes are written stacked, so the rows are ImageSize / SizeX.
    const std::uint64_t size = std::uint64_t{set.NumImages} * set.ImageSize;
    if (set.SizeX == 0 || set.ImageSize % set.SizeX != 0 || size > set.ImageData->size())
        return {Outcome::Problems, failure(path, "the set in memory is inconsistent")};
    AtomicFile file(path);
    file.write(header(set, set.ImageSize / set.SizeX));
    file.write(set.ImageData->bytes().first(static_cast<std::size_t>(size)));
    if (Result<void> r = file.commit(); !r.ok()) return {r.outcome, failure(path, r.message)};
    return {};
}

}  // namespace tesselo
