// The IDX header as one value: decoded from a file's first bytes, encoded for a file to
// write, its length, the layout each signature gives its sizes, and the geometry of the set.
// Every reader and writer of IDX headers goes through it; the words in the file's byte
// order (`swapBytes` true for a big-endian file, as the set state names it) are its codec.
#pragma once

#include "basics/Result.h"
#include "idx/ByteOrder.h"
#include "idx/ImageSet.h"
#include "idx/ImageShape.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// Longest header the reader looks at: the magic word and six sizes.
inline constexpr std::size_t kMaxHeaderBytes = 4 + 4 * kMaxDims;

// Bytes of a header of `numDims` sizes: the magic word and one word a size.
constexpr std::uint64_t headerLengthOf(std::uint64_t numDims) {
    return 4 + 4 * numDims;
}

// Bytes of one value of the data type in the magic word's second byte (unsigned or signed
// bytes, short, int, float, double); 0 for a type the format does not have.
std::uint32_t valueBytes(std::uint32_t signature);

// Words to bytes and back, in a file's byte order.
std::vector<std::uint8_t> headerBytes(std::span<const std::uint32_t> words, bool swapBytes);
inline std::uint32_t headerWord(std::span<const std::uint8_t, 4> bytes, bool swapBytes) {
    std::uint32_t word = loadWord(bytes);
    FixByteOrder(word, swapBytes);
    return word;
}

// Whether a content starting with these bytes is an IDX file at all: a magic word of two
// zero bytes, a data type the format has and at least one dimension, in either byte order.
bool looksLikeIdx(std::span<const std::uint8_t> start);

// The shape of its images, how many there are, and the bytes of one.
struct Geometry : ImageShape {
    std::uint32_t NumImages = 0;
    std::uint32_t ImageSize = 0;
    // NumImages x ImageSize, formed in 64 bits.
    std::uint64_t totalBytes() const { return std::uint64_t{NumImages} * ImageSize; }
    // Images of X size, Y size or planes 0.
    bool hasZeroSize() const { return SizeX == 0 || SizeY == 0 || Channels == 0; }
};

// Whether the signature lays out images the viewer shows: 0x803, 0x804 or 0x805.
bool hasImageLayout(std::uint32_t signature);

// Label files: 0x801, a byte a label; QMNIST's extended labels (0xC02), 32-bit integers in
// rows of 8 columns, the class in column 0.
inline constexpr std::uint32_t kLabelSignature = 0x801;
inline constexpr std::uint32_t kExtendedLabelSignature = 0xC02;
inline constexpr std::uint32_t kExtendedLabelColumns = 8;

// How a label signature lays out its sizes: the first size counts the labels, each of
// `labelBytes` bytes.
struct LabelLayout {
    std::uint32_t count = 0;  // 0 while the header's sizes are not all read
    std::uint32_t labelBytes = 1;
    bool extended = false;  // QMNIST's rows
};

// A header is read in steps: the magic word, the sizes it announces (at most six), then the
// geometry its signature gives them. `result` is Done when all of them hold, Unreadable
// with what the user is told otherwise; the steps below say how far the reading came.
struct IdxHeader {
    Result<void> result{Outcome::Unreadable, {}};  // nothing is read yet
    std::uint32_t Signature = 0;                   // valid when signatureRead()
    bool SwapBytes = false;                        // valid when signatureRead()
    std::uint32_t numDims = 0;
    std::array<std::uint32_t, kMaxDims> dims{};
    std::size_t bytesSeen = 0;        // of the header's bytes, how many the file held
    std::vector<std::string> report;  // the lines for the header report, in order
    Geometry geometry;                // valid when result.ok()
    bool checkRgbCombine = false;     // the signature asks for the planes to be combined

    bool signatureRead() const { return bytesSeen >= 4; }
    // More than six dimensions: no size is read.
    bool tooManyDimensions() const { return signatureRead() && numDims > kMaxDims; }
    // All sizes were read, so the "Old RGB" switch can be set from the signature.
    bool sizesRead() const {
        return signatureRead() && !tooManyDimensions() && bytesSeen >= headerLength();
    }
    std::uint32_t headerLength() const {
        return static_cast<std::uint32_t>(headerLengthOf(numDims));
    }
    std::span<const std::uint32_t> sizes() const { return std::span(dims).first(numDims); }
    // The layout of a label file's header: 0x801 (its one size read or not), or 0xC02 of two
    // sizes, the second 8. None for every other header.
    std::optional<LabelLayout> labelLayout() const;

    // The header's bytes in its byte order: the magic word, then the sizes.
    std::vector<std::uint8_t> bytes() const;
    // The header of `count` images of this set's shape, in its signature and byte order: the
    // first size becomes the count (for 0x804 whose planes are images of their own, the
    // planes become 1; for 0x805 the second count becomes 1). With `transposed`, the last
    // two sizes (rows and columns) are swapped.
    IdxHeader withCount(std::uint32_t count, bool transposed = false) const;
    // The header a set of `count` images of `shape` is written with: 0x803 for one plane,
    // 0x804 for three, 0x805 (a count of 1 in its second size) for any other number.
    static IdxHeader forImages(std::uint32_t count, const ImageShape& shape, bool swapBytes);
    // The header of a label file of `count` labels: 0x801, or 0xC02 when `extended`.
    static IdxHeader forLabels(std::uint32_t count, bool swapBytes, bool extended = false);
};

// Parses the first bytes of a file (at most kMaxHeaderBytes are looked at).
IdxHeader parseIdxHeader(std::span<const std::uint8_t> start);

// Reads a header through `read` (which fills as much of its span as the content still has)
// exactly to its end: the magic word, then the sizes it announces, so the data follows.
using ReadBytes = std::function<std::size_t(std::span<std::uint8_t>)>;
IdxHeader readIdxHeader(const ReadBytes& read);

}  // namespace tesselo
