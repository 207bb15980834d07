// EMNIST's files store each image transposed; --transpose turns every image's planes so that
// rows become columns, and the set written is one any loader shows upright.
#pragma once

#include "idx/ImageShape.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tesselo {

// The shape of a transposed image: X and Y sizes swapped.
ImageShape transposedShape(const ImageShape& shape);

// Each image of `block` (whole images of `shape`) transposed into `out`.
void transposeImages(std::span<const std::uint8_t> block, const ImageShape& shape,
                     std::vector<std::uint8_t>& out);

// A writer of image blocks that transposes them first when `on`, else passes them on.
std::function<bool(std::span<const std::uint8_t>)> transposing(
    bool on, const ImageShape& shape, std::function<bool(std::span<const std::uint8_t>)> write);

}  // namespace tesselo
