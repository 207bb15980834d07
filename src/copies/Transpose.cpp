// Plane by plane: the byte at row y, column x goes to row x, column y.
#include "copies/Transpose.h"

#include <memory>

namespace tesselo {

// The initializer follows the order SizeX, SizeY, Channels, so 28 by 20 becomes 20 by 28.
ImageShape transposedShape(const ImageShape& shape) {
    return {shape.SizeY, shape.SizeX, shape.Channels};
}

void transposeImages(std::span<const std::uint8_t> block, const ImageShape& shape,
                     std::vector<std::uint8_t>& out) {
    out.resize(block.size());
    const std::size_t x = shape.SizeX, y = shape.SizeY, plane = x * y;
    // A plane of size zero would never advance `start`, hence the test. Channels need no loop of
    // their own, as each plane is turned alone. With x = 3 and y = 2, the byte at row 0, column 2
    // moves from index 2 to 2 * 2 + 0 = 4.
    for (std::size_t start = 0; plane > 0 && start + plane <= block.size(); start += plane)
        for (std::size_t row = 0; row < y; ++row)
            for (std::size_t col = 0; col < x; ++col)
                out[start + col * y + row] = block[start + row * x + col];
}

std::function<bool(std::span<const std::uint8_t>)> transposing(
    bool on, const ImageShape& shape, std::function<bool(std::span<const std::uint8_t>)> write) {
    if (!on) return write;
    // One buffer, reused for each block and shared by copies of the writer; `write` must use its
    // span before the next block replaces it.
    auto turned = std::make_shared<std::vector<std::uint8_t>>();
    return [shape, write = std::move(write), turned](std::span<const std::uint8_t> block) {
        transposeImages(block, shape, *turned);
        return write(*turned);
    };
}

}  // namespace tesselo
