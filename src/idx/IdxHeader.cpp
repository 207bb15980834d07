// Header parsing: every size product is checked against 32 bits, so nothing wraps.
#include "idx/IdxHeader.h"

#include "basics/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tesselo {
namespace {

// Turns the bytes of an IDX header into sizes, a geometry and a verdict, and builds headers for
// files to be written. Parsed headers and those made by headerOf() both end in settle(), which
// asks geometryOf() what the signature makes of the sizes, so both are judged by the same rules. A
// refusal is kept in the header's `result`, beside whatever was read up to then, instead of
// replacing the header.
std::optional<std::uint32_t> fits32(std::uint64_t value) {
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// a x b x c, or nothing when it does not fit 32 bits (each step checked, so nothing wraps).
std::optional<std::uint32_t> product32(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Callers rule out zero factors first, so a partial product past 32 bits means the whole is
    // past them too. 65535 x 65537 x 1 is 4294967295 and just fits; 65536 x 65536 x 1 does not.
    const auto ab = fits32(std::uint64_t{a} * b);
    return ab ? fits32(std::uint64_t{*ab} * c) : std::nullopt;
}

Result<void> refused(const std::string& why) {
    return {Outcome::Unreadable, why};
}

// The geometry a signature gives its sizes, with the verdict on it: sizes of 0 or past 32
// bits are refused, and the geometry is kept all the same for the header's report.
struct Layout {
    Geometry geometry;
    Result<void> verdict;
};

// The layout of the accepted signatures; nullopt for every other signature.
std::optional<Layout> geometryOf(std::uint32_t signature,
                                 const std::array<std::uint32_t, kMaxDims>& d) {
    // Held in 64 bits because the count may be a product of two 32-bit sizes, which cannot wrap
    // here; it is narrowed only after fits32() has passed it.
    std::uint64_t images = 0;
    std::uint64_t planes = 0;
    Geometry g;
    switch (signature) {
        case 0x803:
            images = d[0], planes = 1, g.SizeY = d[1], g.SizeX = d[2];
            break;
        case 0x804:
            // One or three planes belong to one image; with another number each plane is an image
            // of its own. Sizes 10, 3, 32, 32 are 10 images of 3 planes, while 10, 4, 28, 28 are
            // 40 images of one plane. withCount() and forImages() rely on this same rule and must
            // change with it.
            if (d[1] == 1 || d[1] == 3)
                images = d[0], planes = d[1];
            else
                images = std::uint64_t{d[0]} * d[1], planes = 1;
            g.SizeY = d[2], g.SizeX = d[3];
            break;
        case 0x805:
            // The first two sizes multiply to the image count: 10, 2, 3, 32, 32 are 20 images of 3
            // planes.
            images = std::uint64_t{d[0]} * d[1], planes = d[2], g.SizeY = d[3], g.SizeX = d[4];
            break;
        default:
            return std::nullopt;
    }
    g.Channels = static_cast<std::uint32_t>(planes);
    if (g.hasZeroSize())
        return Layout{g, refused("The images of this file have a size of 0 (X size " +
                                 std::to_string(g.SizeX) + ", Y size " + std::to_string(g.SizeY) +
                                 ", planes " + std::to_string(g.Channels) + ").")};
    const auto count = fits32(images);
    const auto imageSize = product32(g.SizeX, g.SizeY, g.Channels);
    if (!count)
        return Layout{g, refused("This file announces " + std::to_string(images) +
                                 " images, more than 4294967295.")};
    if (!imageSize)
        return Layout{g, refused("The images of this file are larger than 4 GiB each.")};
    // Filled in only when both values fit; a refused layout carries the sizes and planes without
    // them.
    g.NumImages = *count;
    g.ImageSize = *imageSize;
    return Layout{g, {}};
}

// The geometry, and whether it is accepted, of a header whose signature and sizes are all
// read.
void settle(IdxHeader& h) {
    const auto layout = geometryOf(h.Signature, h.dims);
    if (!layout) {
        // "uncknown": the window's own words, misspelt as it has always shown them.
        h.result = refused("This is an uncknown signature: " + hexDigits(h.Signature) + " !");
        return;
    }
    h.geometry = layout->geometry;
    // Depends on the signature alone, so it is set even when the sizes are refused.
    h.checkRgbCombine = h.Signature == 0x804;
    h.result = layout->verdict;
}

// `sizes` may hold at most kMaxDims entries, and their number should match the signature's low
// byte, which is what a reader of the written header goes by.
IdxHeader headerOf(std::uint32_t signature, std::span<const std::uint32_t> sizes, bool swapBytes) {
    IdxHeader h;
    h.Signature = signature;
    h.SwapBytes = swapBytes;
    h.numDims = static_cast<std::uint32_t>(sizes.size());
    std::copy(sizes.begin(), sizes.end(), h.dims.begin());
    h.bytesSeen = h.headerLength();
    settle(h);
    return h;
}

}  // namespace

// The same signatures geometryOf() has a case for; a new layout has to be added in both places.
bool hasImageLayout(std::uint32_t signature) {
    return signature == 0x803 || signature == 0x804 || signature == 0x805;
}

// The type is the second-lowest byte: 0x803 has type 0x08 and 1 byte per value, 0xD03 has 0x0D and
// 4. An unknown type gives 0, which looksLikeIdx() takes as a no.
std::uint32_t valueBytes(std::uint32_t signature) {
    switch ((signature >> 8) & 0xFF) {
        case 0x08:  // unsigned byte
        case 0x09:  // signed byte
            return 1;
        case 0x0B:  // short
            return 2;
        case 0x0C:  // int
        case 0x0D:  // float
            return 4;
        case 0x0E:  // double
            return 8;
        default:
            return 0;
    }
}

std::vector<std::uint8_t> headerBytes(std::span<const std::uint32_t> words, bool swapBytes) {
    std::vector<std::uint8_t> bytes(4 * words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::uint32_t word = words[k];
        FixByteOrder(word, swapBytes);
        std::memcpy(bytes.data() + 4 * k, &word, 4);
    }
    return bytes;
}

bool looksLikeIdx(std::span<const std::uint8_t> start) {
    if (start.size() < 4) return false;
    const std::uint32_t magic = headerWord(start.first<4>(), isBigEndianStart(start[0]));
    // Both 00 00 08 03 and 03 08 00 00 arrive here as 0x803 and pass.
    return (magic >> 16) == 0 && valueBytes(magic) > 0 && (magic & 0xFF) > 0;
}

// Writes the signature and the first numDims sizes in the header's own byte order, so numDims must
// not exceed kMaxDims.
std::vector<std::uint8_t> IdxHeader::bytes() const {
    std::vector<std::uint32_t> words{Signature};
    words.insert(words.end(), dims.begin(), dims.begin() + numDims);
    return headerBytes(words, SwapBytes);
}

IdxHeader IdxHeader::withCount(std::uint32_t count, bool transposed) const {
    std::array<std::uint32_t, kMaxDims> sizes = dims;
    sizes[0] = count;
    // `count` is in images, so where the first two sizes multiply to the image count the second
    // becomes 1. Sizes 10, 4, 28, 28 with a count of 7 become 7, 1, 28, 28, read back as 7 images;
    // keeping the 4 would announce 28.
    const bool eachPlaneAnImage = Signature == 0x804 && dims[1] != 1 && dims[1] != 3;
    if (eachPlaneAnImage || Signature == 0x805) sizes[1] = 1;
    // The last two sizes are Y and X in the image layouts, whatever comes before them.
    if (transposed && numDims >= 2) std::swap(sizes[numDims - 1], sizes[numDims - 2]);
    return headerOf(Signature, std::span(sizes).first(numDims), SwapBytes);
}

IdxHeader IdxHeader::forImages(std::uint32_t count, const ImageShape& shape, bool swapBytes) {
    if (shape.Channels == 1) {
        const std::uint32_t sizes[] = {count, shape.SizeY, shape.SizeX};
        return headerOf(0x803, sizes, swapBytes);
    }
    if (shape.Channels == 3) {
        const std::uint32_t sizes[] = {count, 3, shape.SizeY, shape.SizeX};
        return headerOf(0x804, sizes, swapBytes);
    }
    // 0x804 reads other plane counts as images of their own.
    const std::uint32_t sizes[] = {count, 1, shape.Channels, shape.SizeY, shape.SizeX};
    return headerOf(0x805, sizes, swapBytes);
}

// An extended signature counts only with the expected number of columns, each 4 bytes wide; a
// plain label header whose sizes were not read still gets a layout, with a count of 0.
std::optional<LabelLayout> IdxHeader::labelLayout() const {
    if (Signature == kLabelSignature) return LabelLayout{.count = sizesRead() ? dims[0] : 0};
    if (Signature == kExtendedLabelSignature && sizesRead() && dims[1] == kExtendedLabelColumns)
        return LabelLayout{
            .count = dims[0], .labelBytes = 4 * kExtendedLabelColumns, .extended = true};
    return std::nullopt;
}

IdxHeader IdxHeader::forLabels(std::uint32_t count, bool swapBytes, bool extended) {
    if (extended) {
        const std::uint32_t sizes[] = {count, kExtendedLabelColumns};
        return headerOf(kExtendedLabelSignature, sizes, swapBytes);
    }
    const std::uint32_t sizes[] = {count};
    return headerOf(kLabelSignature, sizes, swapBytes);
}

IdxHeader parseIdxHeader(std::span<const std::uint8_t> start) {
    IdxHeader h;
    h.bytesSeen = std::min(start.size(), kMaxHeaderBytes);
    if (start.size() < 4) {
        h.result = refused("The file ends inside its header: it is too short to be an IDX file.");
        return h;
    }
    h.SwapBytes = isBigEndianStart(start[0]);
    h.Signature = headerWord(start.first<4>(), h.SwapBytes);
    h.report.push_back("Signature: " + std::to_string(h.Signature));

    h.numDims = h.Signature & 0xFF;
    // "Dimmensions", "dimmensions": the window's own words, misspelt as it has always shown them.
    h.report.push_back("Dimmensions: " + std::to_string(h.numDims));
    // Must come before the loop, which would otherwise index past the end of `dims`.
    if (h.numDims > kMaxDims) {
        h.report.push_back("Too many (" + std::to_string(h.numDims) + ") dimmensions!");
        h.result = refused(h.report.back());
        return h;
    }
    for (std::uint32_t k = 0; k < h.numDims; ++k) {
        // Sizes follow the 4-byte signature: size 2 sits at byte 12 and needs 16 bytes in all. If
        // the bytes run out, the sizes already read stay in `dims` and `report`.
        const std::size_t at = 4 + 4 * std::size_t{k};
        if (start.size() < at + 4) {
            h.result = refused("The file ends inside its header: it announces " +
                               std::to_string(h.numDims) + " dimensions but holds " +
                               std::to_string(k) + " sizes.");
            return h;
        }
        h.dims[k] = headerWord(start.subspan(at).first<4>(), h.SwapBytes);
        h.report.push_back("Dim " + std::to_string(k) + ": " + std::to_string(h.dims[k]));
    }
    settle(h);
    return h;
}

// Reads in two steps so that nothing past the header is asked for: for 0x803, 4 bytes and then 12.
// With too many dimensions the second read is skipped, and the final parse gives the refusal; a
// short read likewise ends as a refusal there.
IdxHeader readIdxHeader(const ReadBytes& read) {
    std::array<std::uint8_t, kMaxHeaderBytes> start{};
    std::size_t got = read(std::span(start).first(4));
    if (got == 4) {
        // The magic word alone tells how many sizes follow.
        const std::uint32_t numDims = parseIdxHeader(std::span(start).first(4)).numDims;
        if (numDims <= kMaxDims) got += read(std::span(start).subspan(4, 4 * std::size_t{numDims}));
    }
    return parseIdxHeader(std::span(start).first(got));
}

}  // namespace tesselo
