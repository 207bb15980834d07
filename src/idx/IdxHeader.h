// Parsing the IDX header: byte order, signature, dimension sizes, the report of what was
// read, and the geometry of the set that the signature gives.
#pragma once

#include "idx/ImageSet.h"
#include "idx/ImageShape.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// Longest header the reader looks at: the magic word and six sizes.
inline constexpr std::size_t kMaxHeaderBytes = 4 + 4 * kMaxDims;

// The shape of its images, how many there are, and the bytes of one.
struct Geometry : ImageShape {
    std::uint32_t NumImages = 0;
    std::uint32_t ImageSize = 0;
    // NumImages x ImageSize, formed in 64 bits.
    std::uint64_t totalBytes() const { return std::uint64_t{NumImages} * ImageSize; }
};

enum class HeaderVerdict {
    NoSignature,        // the file is shorter than its magic word
    TooManyDimensions,  // more than six dimensions: no size is read
    IncompleteHeader,   // the file ends inside the sizes
    UnknownSignature,
    ZeroSize,     // images of X size, Y size or planes 0
    BadGeometry,  // a count or an image size that does not fit its 32-bit member
    Accepted,
};

struct IdxHeader {
    HeaderVerdict verdict = HeaderVerdict::NoSignature;
    std::uint32_t Signature = 0;  // valid unless NoSignature
    bool SwapBytes = false;       // valid unless NoSignature
    std::uint32_t numDims = 0;
    std::array<std::uint32_t, kMaxDims> dims{};
    std::vector<std::string> report;  // the lines for the header report, in order
    std::string problem;              // why a header is refused, for the user
    Geometry geometry;                // valid when Accepted
    bool checkRgbCombine = false;     // the signature asks for the planes to be combined

    bool signatureRead() const { return verdict != HeaderVerdict::NoSignature; }
    // All sizes were read, so the "Old RGB" switch can be set from the signature.
    bool sizesRead() const {
        return verdict == HeaderVerdict::UnknownSignature || verdict == HeaderVerdict::ZeroSize ||
               verdict == HeaderVerdict::BadGeometry || verdict == HeaderVerdict::Accepted;
    }
    std::uint32_t headerLength() const { return 4 + 4 * numDims; }
};

// Parses the first bytes of a file (at most kMaxHeaderBytes are looked at).
IdxHeader parseIdxHeader(std::span<const std::uint8_t> start);

}  // namespace tesselo
