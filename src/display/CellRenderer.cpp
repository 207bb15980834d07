// Composing image bytes into a cell bitmap, row by row, with the scale unrolled per factor.
#include "display/CellRenderer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tesselo {
namespace {

std::uint32_t grey(std::uint8_t v) {
    return v * 0x010101u;
}

// Writes each of `width` source pixels `S` times into a destination row. S is a template
// argument so that the compiler unrolls the copies and vectorises the common scales.
template <int S, class Pixel>
void spread(std::uint32_t width, const Pixel& pixelAt, std::uint32_t* __restrict dst) {
    // c * S + i fills the destination without gaps, so dst needs room for width * S pixels. With S
    // = 3, source pixel 2 lands in positions 6, 7 and 8.
    for (std::uint32_t c = 0; c < width; ++c) {
        const std::uint32_t pixel = pixelAt(c);
        for (int i = 0; i < S; ++i) dst[c * S + i] = pixel;
    }
}

// Turns the run-time scale into the template argument spread needs. The switch runs once per row,
// outside the pixel loop. The scale must be 1 to 6, because the default branch writes six copies
// whatever other value arrives.
template <class Pixel>
void spreadRow(int s, std::uint32_t width, const Pixel& pixelAt, std::uint32_t* dst) {
    switch (s) {
        case 1:
            return spread<1>(width, pixelAt, dst);
        case 2:
            return spread<2>(width, pixelAt, dst);
        case 3:
            return spread<3>(width, pixelAt, dst);
        case 4:
            return spread<4>(width, pixelAt, dst);
        case 5:
            return spread<5>(width, pixelAt, dst);
        default:
            return spread<6>(width, pixelAt, dst);
    }
}

// One source row scaled into a destination row.
void expandGreyRow(const std::uint8_t* __restrict src, std::uint32_t width, int s, bool invert,
                   std::uint32_t* dst) {
    // XOR with 0xFF turns v into 255 - v (0x30 becomes 0xCF) and XOR with 0 leaves it alone, so
    // the pixel loop needs no branch for inversion.
    const std::uint8_t flip = invert ? 0xFF : 0x00;
    spreadRow(
        s, width, [src, flip](std::uint32_t c) { return grey(src[c] ^ flip); }, dst);
}

void expandColourRow(const std::uint8_t* __restrict red, const std::uint8_t* __restrict green,
                     const std::uint8_t* __restrict blue, std::uint32_t width, int s, bool invert,
                     std::uint32_t* dst) {
    const std::uint8_t flip = invert ? 0xFF : 0x00;
    const auto pixelAt = [=](std::uint32_t c) {
        // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, the layout grey also
        // fills: 0x10, 0x20, 0x30 gives 0x102030. Each byte is inverted before it is shifted, so
        // the top byte stays 0.
        return std::uint32_t(red[c] ^ flip) << 16 | std::uint32_t(green[c] ^ flip) << 8 |
               (blue[c] ^ flip);
    };
    spreadRow(s, width, pixelAt, dst);
}

// Repeats destination row y into the s - 1 rows below it.
void repeatRow(Bitmap& bitmap, int y, int s, std::size_t pixels) {
    // At scale 1 the loop does not run. Only the image's pixels are copied, so the white margin to
    // the right stays as composeCell filled it.
    for (int i = 1; i < s; ++i)
        std::memcpy(bitmap.ScanLine(y + i), bitmap.ScanLine(y), pixels * sizeof(std::uint32_t));
}

void composeGrey(const std::uint8_t* image, const ImageShape& shape, const DisplayOptions& o,
                 Bitmap& bitmap) {
    // Planes follow one another in the image, so they are treated as further rows: 28 rows in 3
    // planes make 84 source rows, and 168 bitmap rows at scale 2.
    const std::uint64_t rows = std::uint64_t{shape.SizeY} * shape.Channels;
    const std::size_t pixels = std::size_t{shape.SizeX} * o.scale;
    // The width test rules out a right margin, which would break the run of image pixels between
    // rows. The pixel limit in drawable keeps the total within the 32-bit width passed on.
    if (o.scale == 1 && pixels == static_cast<std::size_t>(bitmap.Width())) {
        // Rows lie end to end in the image and in the bitmap: one long row vectorises best.
        expandGreyRow(image, static_cast<std::uint32_t>(rows * shape.SizeX), 1, o.invert,
                      bitmap.ScanLine(0));
        return;
    }
    for (std::uint64_t r = 0; r < rows; ++r) {
        // Each source row owns o.scale bitmap rows: at scale 3, row 2 is expanded into row 6 and
        // then copied into rows 7 and 8.
        const int y = static_cast<int>(r) * o.scale;
        expandGreyRow(image + r * shape.SizeX, shape.SizeX, o.scale, o.invert, bitmap.ScanLine(y));
        repeatRow(bitmap, y, o.scale, pixels);
    }
}

void composeColour(const std::uint8_t* image, const ImageShape& shape, const DisplayOptions& o,
                   Bitmap& bitmap) {
    // The three colours are whole planes one after another, so the same pixel of green and blue
    // lies one and two planes past red. shape.Channels is not consulted here; composeCell makes
    // sure that three planes of bytes exist.
    const std::uint64_t plane = shape.planeBytes();
    const std::size_t pixels = std::size_t{shape.SizeX} * o.scale;
    if (o.scale == 1 && pixels == static_cast<std::size_t>(bitmap.Width())) {
        expandColourRow(image, image + plane, image + 2 * plane, static_cast<std::uint32_t>(plane),
                        1, o.invert, bitmap.ScanLine(0));
        return;
    }
    for (std::uint32_t r = 0; r < shape.SizeY; ++r) {
        const std::uint8_t* row = image + std::uint64_t{r} * shape.SizeX;
        const int y = static_cast<int>(r) * o.scale;
        expandColourRow(row, row + plane, row + 2 * plane, shape.SizeX, o.scale, o.invert,
                        bitmap.ScanLine(y));
        repeatRow(bitmap, y, o.scale, pixels);
    }
}

}  // namespace

namespace {

constexpr std::int64_t kMaxSide = 32767;
// At 4 bytes a pixel this limits a bitmap to 256 MiB. The side limit alone would still admit 32767
// x 32767, over a thousand million pixels.
constexpr std::int64_t kMaxPixels = 64 << 20;

// Holds the size before it is checked, in 64 bits, since CellSize has only int fields and could
// not carry an oversized result to drawable.
struct WideSize {
    std::int64_t width;
    std::int64_t height;
};

// For 28 x 28 images of three planes at scale 2 with the statistic shown, this gives 68 x 180;
// with RGB combine only one plane's height counts, giving 68 x 68.
WideSize wideBitmapSize(const ImageShape& shape, const DisplayOptions& o) {
    const std::int64_t m = o.margin();
    const std::int64_t k = o.planesShown(shape);
    return {std::int64_t{o.scale} * shape.SizeX + m, k * o.scale * shape.SizeY + m};
}

}  // namespace

std::uint64_t bytesShown(const ImageShape& shape, const DisplayOptions& o) {
    // RGB combine counts three planes even when the set has fewer: a single-plane 28 x 28 image
    // gives 2352, not 784. composeCell relies on this to pad the absent planes.
    return shape.planeBytes() * (o.rgbCombine ? 3 : shape.Channels);
}

Result<void> drawable(const ImageShape& shape, const DisplayOptions& o) {
    const WideSize size = wideBitmapSize(shape, o);
    // The sides are tested first, so the product is formed only from values up to 32767.
    if (size.width <= kMaxSide && size.height <= kMaxSide && size.width * size.height <= kMaxPixels)
        return {};
    return {Outcome::Problems, "These images are too large to show: a cell would be " +
                                   std::to_string(size.width) + " x " +
                                   std::to_string(size.height) + " pixels."};
}

CellSize cellBitmapSize(const ImageShape& shape, const DisplayOptions& o) {
    const WideSize size = wideBitmapSize(shape, o);
    // The narrowing loses nothing once drawable has accepted the shape, as both sides are then at
    // most 32767.
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

std::optional<Bitmap> composeCell(std::span<const std::uint8_t> image, const ImageShape& shape,
                                  const DisplayOptions& o) {
    // The check comes before the bitmap is created, so a refused shape allocates no pixels.
    if (!drawable(shape, o).ok()) return std::nullopt;
    return composeCell(image, shape, o, cellBitmapSize(shape, o));
}

Bitmap composeCell(std::span<const std::uint8_t> image, const ImageShape& shape,
                   const DisplayOptions& o, CellSize size) {
    Bitmap bitmap(size.width, size.height);
    const int imageWidth = size.width - o.margin();
    const int imageHeight = size.height - o.margin();
    // The right strip takes in the corner and the next fill covers the bottom. Without a margin
    // both rectangles have no area. The image area is not filled, because the compose functions
    // write each of its pixels.
    bitmap.fill(imageWidth, 0, size.width, size.height, kWhite);
    bitmap.fill(0, imageHeight, size.width, size.height, kWhite);

    const std::uint64_t needed = bytesShown(shape, o);
    // Declared outside the if because image may end up viewing it, and it must live until
    // composing is done.
    std::vector<std::uint8_t> padded;
    if (image.size() < needed) {  // never read past the bytes we were given
        // Missing bytes become 0 before any inversion, so they show as full intensity when
        // inverted. With RGB combine on a single-plane image, green and blue are 0 and the picture
        // appears in shades of red.
        padded.assign(needed, 0);
        std::copy(image.begin(), image.end(), padded.begin());
        image = padded;
    }
    if (o.rgbCombine)
        composeColour(image.data(), shape, o, bitmap);
    else
        composeGrey(image.data(), shape, o, bitmap);
    return bitmap;
}

}  // namespace tesselo
