// One grid cell from start to finish: the image fetched, composed at the chosen scale and
// planes, and the side-file texts written over it. The window only places the result.
#pragma once

#include "basics/Bitmap.h"
#include "basics/TextCanvas.h"
#include "display/DisplayOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tesselo {

struct ImageSet;

// Makes the canvas that writes texts into a cell bitmap (the window's draws with a font;
// tests record).
using CanvasFor = std::function<std::unique_ptr<TextCanvas>(Bitmap&)>;

// The finished bitmap of image `index`, or nothing when the cell stays empty: no set, an
// index past the last image, an info file that abandons every cell, or images too large to
// draw (drawable() says why), found before anything is read.
std::optional<Bitmap> renderCell(ImageSet& set, std::uint32_t index, const DisplayOptions& options,
                                 const CanvasFor& canvasFor);

}  // namespace tesselo
