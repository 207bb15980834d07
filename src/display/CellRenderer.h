// Composing one image of the set into a 32-bit cell bitmap: nearest-neighbour scaling by an
// integer factor, grey with the planes one below the other or three planes combined into
// colour, optionally inverted, with a white annotation margin at the right and the bottom.
#pragma once

#include "Bitmap.h"
#include "GridGeometry.h"

#include <cstdint>
#include <span>

namespace tesselo {

struct ImageShape {
    std::uint32_t SizeX = 0;
    std::uint32_t SizeY = 0;
    std::uint32_t Channels = 0;
    std::uint64_t planeBytes() const { return std::uint64_t{SizeX} * SizeY; }
};

// 12 when a side file is shown, else 0.
int cellMargin(const DisplayOptions& options);
// Size of the cell bitmap: s*X + m wide, k*s*Y + m high, m = 12 when a side file is shown.
CellSize cellBitmapSize(const ImageShape& shape, const DisplayOptions& options);

// Throws when the cell bitmap would be too large to make (a hostile or absurd header),
// so that no cell tries to allocate gigabytes.
void requireDrawable(const ImageShape& shape, const DisplayOptions& options);

// `image` holds the bytes available from the image's first byte on. Planes that lie past
// them (RGB combine on a set of fewer planes, a cut file) show as 0.
Bitmap composeCell(std::span<const std::uint8_t> image, const ImageShape& shape,
                   const DisplayOptions& options);

}  // namespace tesselo
