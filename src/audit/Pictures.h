// The page's pictures: cells drawn by the grid's own renderer, as montage draws them, side
// by side with the grid's 1-pixel lines, encoded as PNG and written as <img> elements with a
// data: address of their own.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "display/RenderCell.h"
#include "idx/ImageShape.h"
#include "sheets/SheetFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

class HtmlWriter;

// The page draws 28 x 28 images at 3x, large enough to see each pixel; larger images at a
// smaller scale, down to 1x, so that a cell stays about 100 pixels wide.
int pageScale(const ImageShape& shape);

struct Cell {
    std::span<const std::uint8_t> image;
    std::optional<std::uint8_t> label;  // drawn as the grid draws a label
};

// Cells in one row, the grid's lines between them.
Bitmap rowOfCells(const ImageShape& shape, std::span<const Cell> cells, const CanvasFor& canvasFor);

// Writes `<img src="data:image/png;base64,..." alt="ALT" width=.. height=..>`.
Result<void> writeImg(HtmlWriter& page, const Bitmap& picture, const std::string& alt,
                      const PngEncoder& encode);

// The average of a class's images, byte by byte, rounded to the nearest.
std::vector<std::uint8_t> averageImage(std::span<const std::uint8_t> bytes,
                                       std::uint32_t imageBytes,
                                       std::span<const std::uint32_t> members);

}  // namespace tesselo
