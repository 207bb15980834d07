// The pieces of a contact sheet's cell: one image as a set of one image for the viewer's
// cell renderer, its label as the statistic record the grid draws, and a class's name under
// the image where it fits the cell.
#pragma once

#include "basics/Bitmap.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "idx/ImageSet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tesselo {

// A set of one image of `shape` holding `image`.
ImageSet oneImageSet(const ImageShape& shape, std::span<const std::uint8_t> image);

// Gives the held image of `set` the statistic record of `label`.
void labelRecord(std::uint8_t label, ImageSet& set);

// The class's name under the image in place of the label's number beside it, when the
// name fits the cell's width. Gives the name's width in pixels; none without a name.
std::optional<int> nameUnderCell(Bitmap& cell, const std::optional<std::string>& name,
                                 const ImageShape& shape, const DisplayOptions& options,
                                 const CanvasFor& canvasFor);

}  // namespace tesselo
