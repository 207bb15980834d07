// Composing one image of the set into a 32-bit cell bitmap: nearest-neighbour scaling by an
// integer factor, grey with the planes one below the other or three planes combined into
// colour, optionally inverted, with a white annotation margin at the right and the bottom.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "display/DisplayOptions.h"
#include "display/GridGeometry.h"
#include "idx/ImageShape.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tesselo {

// Size of the cell bitmap: s*X + m wide, k*s*Y + m high, m = 12 when a side file is shown;
// for a shape that is drawable.
CellSize cellBitmapSize(const ImageShape& shape, const DisplayOptions& options);

// Bytes of an image that its cell shows: every plane, or the three that RGB combine uses.
std::uint64_t bytesShown(const ImageShape& shape, const DisplayOptions& options);

// Problems when the cell bitmap would be too large to make (a hostile or absurd header),
// so that no cell tries to allocate gigabytes.
Result<void> drawable(const ImageShape& shape, const DisplayOptions& options);

// `image` holds the bytes available from the image's first byte on. Planes that lie past
// them (RGB combine on a set of fewer planes, a cut file) show as 0. Nothing when the shape
// is not drawable.
std::optional<Bitmap> composeCell(std::span<const std::uint8_t> image, const ImageShape& shape,
                                  const DisplayOptions& options);
// The same into a bitmap of `size`, which cellBitmapSize has already given for this shape
// and these options (so the check runs once per cell).
Bitmap composeCell(std::span<const std::uint8_t> image, const ImageShape& shape,
                   const DisplayOptions& options, CellSize size);

}  // namespace tesselo
