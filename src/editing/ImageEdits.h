// Edits of a set held in memory, aimed at the image of the grid's current cell: deleting it,
// and pasting a picture's grey values over it. A streamed set is never changed.
#pragma once

#include <cstdint>
#include <functional>

namespace tesselo {

struct ImageSet;

// Removes image k; the images behind it move down one place and the count drops by one.
// The whole image as the file stored it goes (ImageSize bytes, all its planes), whatever
// shape "Old RGB" gives the display. Returns false, changing nothing, when no set is held in
// memory or k is vacant.
bool deleteImage(ImageSet& set, std::uint32_t k);

// Colour of picture pixel (x, y): red in bits 0-7, green 8-15, blue 16-23; all bits set
// outside the picture.
using PictureColour = std::function<std::uint32_t(int x, int y)>;

// Stores 255 - (r + g + b) / 3 of each picture pixel into every plane of image k, so a dark
// drawing on white becomes high values on 0. Image k starts at k x ImageSize. Returns false,
// changing nothing, when no set is held in memory or k is vacant.
bool pasteImage(ImageSet& set, std::uint32_t k, const PictureColour& colourAt);

}  // namespace tesselo
