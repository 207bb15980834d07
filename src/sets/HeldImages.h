// A set's images held in memory as bytes, one after the other: the first set of a search
// (dups, knn), which every image of the second is compared with.
#pragma once

#include "basics/Result.h"
#include "idx/ImageShape.h"
#include "sets/ImageStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

struct HeldImages {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    std::uint32_t imageBytes = 0;
    ImageShape shape;

    std::span<const std::uint8_t> image(std::uint32_t i) const {
        return std::span(bytes).subspan(std::size_t{i} * imageBytes, imageBytes);
    }
};

// Sets larger than this are not held, for now.
inline constexpr std::uint64_t kMaxHeldForPairs = std::uint64_t{2} << 30;

// How many bytes of a second set are read at a time, at most.
inline constexpr std::uint64_t kSearchBlockBytes = std::uint64_t{64} << 20;

// A set opened for a search. The searches are finders, whose exit code 1 says only that
// they found something: a set they cannot use whole (cut short, damaged, not an image set)
// is Unreadable, never Problems.
Result<std::unique_ptr<ImageStream>> openSearched(const std::string& path);
// The same for a set the command opened to look at it first.
Result<std::unique_ptr<ImageStream>> openSearched(const std::string& path, OpenedSource opened);

// Reads an opened set (plain, .gz or .xz), at its first image, into memory in one go;
// Unreadable for a set over kMaxHeldForPairs, found from its header before any reading.
Result<HeldImages> holdImages(ImageStream& stream, const std::string& path);
// The images `wanted` (ascending, each once) of an opened set, read from where it stands:
// for a sheet that draws a few images of a set that is not held.
Result<std::vector<std::uint8_t>> imagesAt(ImageStream& stream,
                                           const std::vector<std::uint32_t>& wanted);
// Opens `path` and holds its images.
Result<HeldImages> holdImages(const std::string& path);

// Whether two sets' images have one size (columns, rows and planes); Usage naming both
// files when they do not: such sets cannot be compared.
Result<void> sameImageSize(const IdxHeader& first, const std::string& firstPath,
                           const IdxHeader& second, const std::string& secondPath);

}  // namespace tesselo
